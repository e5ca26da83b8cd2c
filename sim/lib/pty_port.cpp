// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/lib/pty_port.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

namespace cardsim {
namespace {

// Builds the exception with the current errno text, so a caller that closes descriptors first must
// save and restore errno to report the call that actually failed.
std::runtime_error SystemError(const std::string& what) {
    return std::runtime_error("cardsim: " + what + ": " + strerror(errno));
}

}  // namespace

PtyPort::PtyPort(BytesHandler onBytes) : onBytes_(std::move(onBytes)) {
    // O_NOCTTY keeps the master from becoming this process's controlling terminal, and O_CLOEXEC
    // keeps it out of any child process.
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0) throw SystemError("posix_openpt");
    struct termios raw;
    // The three calls are chained, and any failure closes the master. errno is saved around
    // close() so the message names the original error.
    if (grantpt(master_) != 0 || unlockpt(master_) != 0 || tcgetattr(master_, &raw) != 0) {
        int saved = errno;
        close(master_);
        errno = saved;
        throw SystemError("pseudo-terminal set-up");
    }
    // Raw before the slave is opened by anyone: no echo, no line editing, no
    // CR/LF translation, so the host sees exactly the card's bytes.
    cfmakeraw(&raw);
    tcsetattr(master_, TCSANOW, &raw);
    char name[128];
    if (ptsname_r(master_, name, sizeof name) != 0) {
        close(master_);
        throw SystemError("ptsname_r");
    }
    slavePath_ = name;
    // This extra slave descriptor is also the one PendingForHost and HangUp query, so it must stay
    // open for the port's whole life.
    heldSlave_ = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (heldSlave_ < 0 || pipe2(wakePipe_, O_CLOEXEC) != 0) {
        int saved = errno;
        if (heldSlave_ >= 0) close(heldSlave_);
        close(master_);
        errno = saved;
        throw SystemError("opening the held slave");
    }
    // With a non-blocking master, read() and write() return EAGAIN instead of blocking. Write then
    // polls for room until its deadline.
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    // The reader starts last, after every descriptor is valid, because ReadLoop polls master_ and
    // wakePipe_ at once.
    reader_ = std::thread([this] { ReadLoop(); });
}

PtyPort::~PtyPort() {
    stop_ = true;
    // The wake byte ends the reader's blocking poll. The thread is joined before any descriptor is
    // closed, so it never polls a closed or reused number.
    char c = 0;
    (void)!write(wakePipe_[1], &c, 1);
    reader_.join();
    close(wakePipe_[0]);
    close(wakePipe_[1]);
    close(heldSlave_);
    close(master_);
}

void PtyPort::ReadLoop() {
    char buffer[4096];
    while (!stop_) {
        struct pollfd fds[2] = {{master_, POLLIN, 0}, {wakePipe_[0], POLLIN, 0}};
        int n = poll(fds, 2, -1);
        if (n < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // A wake-pipe event is checked before any input, so shutdown wins over bytes the host sent
        // at the same moment.
        if (fds[1].revents) return;
        if (fds[0].revents & POLLIN) {
            ssize_t got = read(master_, buffer, sizeof buffer);
            if (got > 0) {
                // Chunks of up to 4096 bytes are passed on as read. A command can arrive split or
                // several can arrive together, so the handler must do its own line buffering.
                onBytes_(std::string(buffer, static_cast<size_t>(got)));
                continue;
            }
            // A read of 0 or any other error falls through to the hang-up test below. If that does
            // not fire, the loop polls again.
            if (got < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        }
        if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
            // Only after our own hang-up: the held slave keeps the master quiet
            // otherwise. Wait for the destructor instead of spinning.
            struct pollfd wake = {wakePipe_[0], POLLIN, 0};
            poll(&wake, 1, -1);
            return;
        }
    }
}

void PtyPort::Write(const std::string& bytes) {
    std::lock_guard<std::mutex> lock(writeMutex_);
    // After a hang-up, every write is dropped silently.
    if (hungUp_) return;
    // lastWrite_ is taken under writeMutex_, the same lock HangUp holds, so HangUp never reads it
    // while a write is in progress.
    lastWrite_ = std::chrono::steady_clock::now();
    size_t done = 0;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (done < bytes.size()) {
        ssize_t n = write(master_, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        // Any error other than EAGAIN or EINTR abandons the remaining bytes without reporting it.
        if (n < 0 && errno != EAGAIN && errno != EINTR) return;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                        deadline - std::chrono::steady_clock::now())
                        .count();
        if (left <= 0) return;
        struct pollfd out = {master_, POLLOUT, 0};
        // Waits only for the time left. The result is ignored because the loop simply retries
        // write() and rechecks the deadline.
        poll(&out, 1, static_cast<int>(left));
    }
}

int PtyPort::PendingForHost() const {
    int pending = 0;
    // FIONREAD on the slave counts bytes queued in its input, i.e. written by the card and not yet
    // read. A failing ioctl reads as 0.
    if (ioctl(heldSlave_, FIONREAD, &pending) != 0) return 0;
    return pending;
}

bool PtyPort::HangUp(int drainMs) {
    std::lock_guard<std::mutex> lock(writeMutex_);
    // A repeated call returns true at once without draining again.
    if (hungUp_) return true;
    // Bytes written to the master reach the slave's input through a kernel
    // work queue, so "nothing pending" only counts a few milliseconds after the
    // last write, and only when it holds twice in a row.
    using Clock = std::chrono::steady_clock;
    auto deadline = Clock::now() + std::chrono::milliseconds(drainMs);
    auto settled = lastWrite_ + std::chrono::milliseconds(5);
    int quietChecks = 0;
    // Example with drainMs 200: the loop ends after two consecutive 1 ms checks find nothing
    // pending at least 5 ms after the last write, or after 200 ms at most. The hang-up follows
    // either way.
    while (quietChecks < 2 && Clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        quietChecks = PendingForHost() == 0 && Clock::now() >= settled ? quietChecks + 1 : 0;
    }
    // On refusal hungUp_ stays false, so Write keeps working and a later HangUp can try again.
    if (ioctl(heldSlave_, TIOCVHANGUP) != 0) return false;
    hungUp_ = true;
    return true;
}

}  // namespace cardsim
