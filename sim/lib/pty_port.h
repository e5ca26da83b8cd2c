// SPDX-License-Identifier: GPL-2.0-or-later
// One serial port of the simulated driver: a pseudo-terminal whose slave is
// what the host opens as /dev/ttyHS<n>. The master is made raw before anyone
// opens the slave, and the port keeps its own slave descriptor open so the
// master never sees EIO or POLLHUP while the host has the port closed.
// A reader thread hands the host's bytes to a callback.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "sim/lib/card.h"

namespace cardsim {

class PtyPort : public PortSink {
  public:
    using BytesHandler = std::function<void(const std::string& bytes)>;

    // Opens the pseudo-terminal and starts reading; throws std::runtime_error.
    explicit PtyPort(BytesHandler onBytes);
    ~PtyPort() override;
    PtyPort(const PtyPort&) = delete;
    PtyPort& operator=(const PtyPort&) = delete;

    const std::string& SlavePath() const { return slavePath_; }

    // Writes to the host; waits at most 2 s for room, then drops the rest
    // (a host that never reads must not hang the card).
    void Write(const std::string& bytes) override;

    // What the driver does when it lets go of the port: waits (at most
    // drainMs) until the host has read what was written, then hangs the
    // terminal up, so a host's blocked read() returns 0. Needs root
    // (TIOCVHANGUP); returns false when the hang-up was refused.
    bool HangUp(int drainMs = 200);
    bool IsHungUp() const { return hungUp_; }

    // Bytes written to the host that it has not read yet.
    int PendingForHost() const;

  private:
    void ReadLoop();

    int master_ = -1;
    int heldSlave_ = -1;
    int wakePipe_[2] = {-1, -1};
    std::string slavePath_;
    BytesHandler onBytes_;
    std::mutex writeMutex_;
    std::chrono::steady_clock::time_point lastWrite_;
    std::atomic<bool> hungUp_{false};
    std::atomic<bool> stop_{false};
    std::thread reader_;
};

}  // namespace cardsim
