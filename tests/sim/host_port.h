// SPDX-License-Identifier: GPL-2.0-or-later
// The host's end of a simulated port, opened and configured the way the modem
// library opens its command port, with plain reads and writes for assertions.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>

class HostPort {
  public:
    explicit HostPort(const std::string& path) {
        fd_ = open(path.c_str(), O_RDWR | O_NOCTTY);
        if (fd_ < 0) return;
        struct termios t = {};
        t.c_iflag = IGNPAR;
        t.c_cflag = CS8 | CREAD | CLOCAL | CRTSCTS;
        cfsetispeed(&t, B115200);
        cfsetospeed(&t, B115200);
        t.c_cc[VMIN] = 1;
        t.c_cc[VTIME] = 0;
        tcflush(fd_, TCIFLUSH);
        configured_ = tcsetattr(fd_, TCSANOW, &t) == 0;
    }
    ~HostPort() {
        if (fd_ >= 0) close(fd_);
    }
    HostPort(const HostPort&) = delete;
    HostPort& operator=(const HostPort&) = delete;

    bool ok() const { return fd_ >= 0 && configured_; }
    int fd() const { return fd_; }

    void Send(const std::string& bytes) {
        size_t done = 0;
        while (done < bytes.size()) {
            ssize_t n = write(fd_, bytes.data() + done, bytes.size() - done);
            if (n <= 0) return;
            done += static_cast<size_t>(n);
        }
    }

    // Reads until `until` has been seen (or the time is up); returns everything read.
    std::string ReadUntil(const std::string& until, int timeoutMs = 2000) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (received_.find(until) == std::string::npos) {
            if (!ReadSome(deadline)) break;
        }
        size_t end = received_.find(until);
        end = end == std::string::npos ? received_.size() : end + until.size();
        std::string out = received_.substr(0, end);
        received_.erase(0, end);
        return out;
    }

    // Everything that arrives within timeoutMs.
    std::string ReadFor(int timeoutMs) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (ReadSome(deadline)) {
        }
        std::string out;
        out.swap(received_);
        return out;
    }

    // One command and its whole answer up to the final line's CR LF.
    std::string Command(const std::string& line, const std::string& final = "OK\r\n") {
        Send(line + "\r\n");
        return ReadUntil(final);
    }

  private:
    bool ReadSome(std::chrono::steady_clock::time_point deadline) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                        deadline - std::chrono::steady_clock::now())
                        .count();
        if (left <= 0) return false;
        struct pollfd p = {fd_, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left)) <= 0) return false;
        char buf[4096];
        ssize_t n = read(fd_, buf, sizeof buf);
        if (n <= 0) return false;
        received_.append(buf, static_cast<size_t>(n));
        return true;
    }

    int fd_ = -1;
    bool configured_ = false;
    std::string received_;
};
