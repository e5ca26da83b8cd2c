// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/lib/tun_device.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/if.h>
#include <linux/if_tun.h>
#include <poll.h>
#include <string.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <stdexcept>

namespace cardsim {
namespace {

constexpr size_t kIpMinHeader = 20;
constexpr size_t kIcmpHeader = 8;
constexpr unsigned char kProtocolIcmp = 1;
constexpr unsigned char kEchoRequest = 8;
constexpr unsigned char kEchoReply = 0;

// Stores the sum in network (big-endian) byte order.
void PutChecksum(unsigned char* at, uint16_t sum) {
    at[0] = static_cast<unsigned char>(sum >> 8);
    at[1] = static_cast<unsigned char>(sum & 0xFF);
}

}  // namespace

// Adds 16-bit big-endian words, pads an odd last byte with a zero low byte, folds the carries back
// in and complements. Example: bytes 45 00 00 1c give 0x4500 + 0x001c = 0x451c, complemented to
// 0xbae3.
uint16_t InternetChecksum(const unsigned char* data, size_t length) {
    uint32_t sum = 0;
    // Each word is at most 0xFFFF, so a 32-bit sum holds well over the 32768 words of a 65536-byte
    // packet.
    for (size_t i = 0; i + 1 < length; i += 2) sum += (data[i] << 8) | data[i + 1];
    if (length % 2) sum += data[length - 1] << 8;
    while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<uint16_t>(~sum & 0xFFFF);
}

bool MakeEchoReply(const std::string& request, std::string* reply) {
    if (request.size() < kIpMinHeader) return false;
    const auto* in = reinterpret_cast<const unsigned char*>(request.data());
    if ((in[0] >> 4) != 4) return false;  // IPv6 and the rest are not ours to answer
    // The IHL nibble counts 32-bit words. For example, 0x45 gives 5 * 4 = 20 header bytes.
    size_t headerLength = static_cast<size_t>(in[0] & 0x0F) * 4;
    size_t totalLength = (static_cast<size_t>(in[2]) << 8) | in[3];
    // totalLength >= headerLength + 8 also guarantees in[headerLength] lies inside the buffer.
    // in[6] & 0x3F covers the more-fragments bit and the high offset bits, and in[7] covers the
    // rest of the offset.
    if (headerLength < kIpMinHeader || totalLength > request.size() ||
        totalLength < headerLength + kIcmpHeader || in[9] != kProtocolIcmp ||
        in[headerLength] != kEchoRequest || (((in[6] & 0x3F) | in[7]) != 0)) {
        return false;  // fragments are not answered either
    }
    *reply = request.substr(0, totalLength);
    auto* out = reinterpret_cast<unsigned char*>(&(*reply)[0]);
    // Swaps the source address (bytes 12–15) with the destination address (bytes 16–19).
    for (int i = 0; i < 4; ++i) std::swap(out[12 + i], out[16 + i]);
    out[8] = 64;  // a fresh time to live
    // The checksum field is zeroed first because the checksum is computed over the header
    // including that field.
    out[10] = out[11] = 0;
    PutChecksum(out + 10, InternetChecksum(out, headerLength));
    unsigned char* icmp = out + headerLength;
    icmp[0] = kEchoReply;
    // The ICMP checksum covers the ICMP header and payload. The identifier, sequence number and
    // data are echoed unchanged.
    icmp[2] = icmp[3] = 0;
    PutChecksum(icmp + 2, InternetChecksum(icmp, totalLength - headerLength));
    return true;
}

TunDevice::TunDevice(const std::string& name, std::function<bool()> callUp)
    : name_(name), callUp_(std::move(callUp)) {
    fd_ = open("/dev/net/tun", O_RDWR | O_CLOEXEC);
    if (fd_ < 0) throw std::runtime_error(std::string("cardsim: /dev/net/tun: ") + strerror(errno));
    struct ifreq ifr = {};
    ifr.ifr_flags = IFF_TUN | IFF_NO_PI;
    strncpy(ifr.ifr_name, name.c_str(), IFNAMSIZ - 1);
    // IFF_NO_PI makes each read return a bare IP packet, so the version nibble sits at byte 0. The
    // name is cut to IFNAMSIZ - 1 bytes and stays terminated by the zeroed ifr.
    if (ioctl(fd_, TUNSETIFF, &ifr) != 0 || pipe2(wakePipe_, O_CLOEXEC) != 0) {
        int saved = errno;
        close(fd_);
        throw std::runtime_error("cardsim: creating " + name + ": " + strerror(saved));
    }
    reader_ = std::thread([this] { ReadLoop(); });
}

TunDevice::~TunDevice() {
    char c = 0;
    (void)!write(wakePipe_[1], &c, 1);
    reader_.join();
    close(wakePipe_[0]);
    close(wakePipe_[1]);
    close(fd_);  // a TUN device that is not persistent goes with its last descriptor
}

void TunDevice::ReadLoop() {
    // 65536 bytes holds the largest IPv4 packet, whose total length is a 16-bit field.
    std::string packet(65536, '\0');
    while (true) {
        struct pollfd fds[2] = {{fd_, POLLIN, 0}, {wakePipe_[0], POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (fds[1].revents) return;
        // Events on the TUN descriptor other than POLLIN loop back to poll.
        if (!(fds[0].revents & POLLIN)) continue;
        ssize_t n = read(fd_, &packet[0], packet.size());
        if (n <= 0) continue;
        std::string reply;
        // callUp_ is asked only for valid echo requests. While the call is down, requests are
        // dropped unanswered.
        if (!MakeEchoReply(packet.substr(0, static_cast<size_t>(n)), &reply) || !callUp_())
            continue;
        // Counted before the write, so whoever gets the reply also sees the count.
        ++answered_;
        // A short or failed write takes back the count made above.
        if (write(fd_, reply.data(), reply.size()) != static_cast<ssize_t>(reply.size())) {
            --answered_;
        }
    }
}

}  // namespace cardsim
