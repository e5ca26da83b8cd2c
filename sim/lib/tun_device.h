// SPDX-License-Identifier: GPL-2.0-or-later
// The card's network interface vyn0: a TUN device (IFF_TUN | IFF_NO_PI) in the
// current network namespace, which exists while the device is held and
// vanishes when it is closed. While the card's WAN call is up it answers ICMP
// echo requests that arrive on it, so a host can prove its link with a ping.
// Creating it needs root (CAP_NET_ADMIN); tests run it inside `unshare -n`.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

namespace cardsim {

// Turns an IPv4 ICMP echo request into its reply: addresses swapped, type 0,
// both checksums recomputed. False for anything else (IPv6, other protocols,
// other ICMP types, truncated or malformed packets).
bool MakeEchoReply(const std::string& request, std::string* reply);

// The Internet checksum (RFC 1071) over bytes.
uint16_t InternetChecksum(const unsigned char* data, size_t length);

class TunDevice {
  public:
    // Creates the interface; throws std::runtime_error (e.g. without root).
    // callUp says whether the WAN call is up; it is asked per packet.
    TunDevice(const std::string& name, std::function<bool()> callUp);
    ~TunDevice();
    TunDevice(const TunDevice&) = delete;
    TunDevice& operator=(const TunDevice&) = delete;

    const std::string& Name() const { return name_; }
    int EchoesAnswered() const { return answered_; }

  private:
    void ReadLoop();

    std::string name_;
    std::function<bool()> callUp_;
    int fd_ = -1;
    int wakePipe_[2] = {-1, -1};
    std::atomic<int> answered_{0};
    std::thread reader_;
};

}  // namespace cardsim
