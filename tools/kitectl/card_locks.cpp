// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/kitectl/card_locks.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "kite/frame/platform_root.h"

namespace {

constexpr const char* kWindowProgram = "WayfarerlinkConnect";

std::string OwnDirectory() {
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return "";
    const std::string self(path, static_cast<size_t>(n));
    const size_t slash = self.rfind('/');
    return slash == std::string::npos ? "" : self.substr(0, slash);
}

}  // namespace

std::vector<std::string> WindowProgramCandidates() {
    std::vector<std::string> candidates;
    const std::string own = OwnDirectory();
    if (!own.empty()) candidates.push_back(own + "/" + kWindowProgram);
    const std::string installed = std::string(KITECTL_INSTALL_BINDIR) + "/" + kWindowProgram;
    if (candidates.empty() || candidates.front() != installed) candidates.push_back(installed);
    return candidates;
}

WindowGuard::~WindowGuard() {
    for (const int fd : descriptors_) close(fd);
}

bool WindowGuard::Acquire(const std::vector<std::string>& candidates, std::string* heldPath) {
    for (const std::string& path : candidates) {
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) continue;
        if (flock(fd, LOCK_SH | LOCK_NB) != 0) {
            const int error = errno;
            close(fd);
            if (error == EWOULDBLOCK) {
                *heldPath = path;
                return false;
            }
            continue;
        }
        descriptors_.push_back(fd);
    }
    return true;
}

std::string CardLockPath() {
    return KtRootedPath(SystemPath::DriverDevicesDir);
}

CardLock::~CardLock() {
    if (fd_ >= 0) close(fd_);
}

CardLock::Outcome CardLock::TryAcquire() {
    if (fd_ >= 0) return Outcome::Held;
    const int fd = open(CardLockPath().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return Outcome::NoDriver;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return Outcome::Busy;
    }
    fd_ = fd;
    return Outcome::Held;
}
