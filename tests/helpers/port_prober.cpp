// SPDX-License-Identifier: GPL-2.0-or-later
// A stand-in for a modem prober: opens a serial port in exclusive mode, as
// the desktop's modem manager does, sends "AT" and reads the answer.
//
//   port_prober NODE
//
// Prints "opened" once the port is open and exclusive, then "OK" for every
// "AT" it got answered. Each line on standard input is a request: "at" sends
// "AT" again, "exclusive" prints "exclusive 0" or "exclusive 1" (the port's
// exclusive mode as it is now). End of input closes the port and ends it.
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>

namespace {

constexpr int kAnswerMs = 5000;

// Sends "AT" and reads until the final "OK"; false after kAnswerMs.
bool Probe(int fd) {
    if (write(fd, "AT\r", 3) != 3) return false;
    std::string answer;
    while (answer.find("OK\r\n") == std::string::npos) {
        pollfd entry{fd, POLLIN, 0};
        if (poll(&entry, 1, kAnswerMs) <= 0) return false;
        char buffer[256];
        const ssize_t count = read(fd, buffer, sizeof buffer);
        if (count <= 0) return false;
        answer.append(buffer, static_cast<size_t>(count));
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: port_prober NODE\n");
        return 2;
    }
    const int fd = open(argv[1], O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0 || ioctl(fd, TIOCEXCL) != 0) {
        std::perror("port_prober: open");
        return 1;
    }
    termios settings{};
    tcgetattr(fd, &settings);
    cfmakeraw(&settings);
    tcsetattr(fd, TCSANOW, &settings);
    std::cout << "opened" << std::endl;
    if (!Probe(fd)) return 1;
    std::cout << "OK" << std::endl;
    std::string request;
    while (std::getline(std::cin, request)) {
        if (request == "at") {
            if (!Probe(fd)) return 1;
            std::cout << "OK" << std::endl;
        } else if (request == "exclusive") {
            int exclusive = 0;
            ioctl(fd, TIOCGEXCL, &exclusive);
            std::cout << "exclusive " << exclusive << std::endl;
        }
    }
    close(fd);
    return 0;
}
