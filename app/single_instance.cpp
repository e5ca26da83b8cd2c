// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/single_instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "kite/frame/platform_root.h"

namespace {

// Names the fallback directory and both files in it, the lock and the socket.
constexpr const char* kName = "WayfarerlinkConnect";
// Each line is compared whole, newline included, by whoever reads it.
constexpr const char* kRequest = "raise\n";
constexpr const char* kAnswer = "raised\n";
// How long either side waits for the other's line.
constexpr int kExchangeMs = 5000;

// A directory of this user's that nobody else may enter.
bool IsPrivateDirectory(const std::string& path) {
    // lstat judges a link at the path as a link, so it fails S_ISDIR; the 077 test requires no
    // group or other bits.
    struct stat info {};
    return lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == getuid() &&
           (info.st_mode & 077) == 0;
}

std::string PrivateDirectory() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // Only an absolute path is taken.
    if (runtime != nullptr && runtime[0] == '/' && IsPrivateDirectory(runtime)) return runtime;
    const std::string own = KtRootedPath(SystemPath::TemporaryDir) + "/" + kName + "-" +
                            std::to_string(static_cast<unsigned>(getuid()));
    // Made by someone else first, it is not used: they could read the socket.
    if (mkdir(own.c_str(), 0700) != 0 && errno != EEXIST) return "";
    return IsPrivateDirectory(own) ? own : "";
}

bool SocketAddress(const std::string& path, sockaddr_un* address) {
    std::memset(address, 0, sizeof *address);
    address->sun_family = AF_UNIX;
    // The path needs room for its terminating zero, which the memset left in place.
    if (path.size() >= sizeof address->sun_path) return false;
    std::memcpy(address->sun_path, path.c_str(), path.size());
    return true;
}

// Reads one line (at most a few bytes) within kExchangeMs.
std::string ReadLine(int fd) {
    std::string line;
    // The loop ends at a newline, at 32 or more bytes, on timeout, on end of stream or on error; a
    // partial line then fails the caller's comparison.
    while (line.size() < 32 && (line.empty() || line.back() != '\n')) {
        pollfd entry{fd, POLLIN, 0};
        // The time limit applies to each wait, not to the whole line.
        if (poll(&entry, 1, kExchangeMs) <= 0) break;
        char buffer[32];
        const ssize_t count = read(fd, buffer, sizeof buffer);
        if (count <= 0) break;
        line.append(buffer, static_cast<size_t>(count));
    }
    return line;
}

bool WriteText(int fd, const char* text) {
    const size_t length = std::strlen(text);
    // MSG_NOSIGNAL turns a closed peer into an error instead of SIGPIPE; a short send also counts
    // as failure.
    return send(fd, text, length, MSG_NOSIGNAL) == static_cast<ssize_t>(length);
}

// Asks the copy that listens on the socket to come forward.
bool AskToRaise(const std::string& socketPath) {
    sockaddr_un address;
    if (!SocketAddress(socketPath, &address)) return false;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    const bool raised = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                        WriteText(fd, kRequest) && ReadLine(fd) == kAnswer;
    close(fd);
    return raised;
}

}  // namespace

SingleInstance::~SingleInstance() {
    if (listener_.joinable()) {
        // The byte wakes Serve's poll on the pipe's read end.
        if (write(stopPipe_[1], "x", 1) != 1) {
            // The listener also ends when the pipe is closed below.
        }
        listener_.join();
    }
    // The listener is joined first, so no descriptor closes while Serve still uses it.
    for (int fd : {stopPipe_[0], stopPipe_[1], listenFd_}) {
        if (fd >= 0) close(fd);
    }
    // The socket goes only if this copy bound it, and before the lock is released.
    if (listenFd_ >= 0) unlink((directory_ + "/" + kName + ".socket").c_str());
    if (lockFd_ >= 0) close(lockFd_);
}

SingleInstance::Outcome SingleInstance::Claim() {
    directory_ = PrivateDirectory();
    // Unchecked lets the program start without the guard.
    if (directory_.empty()) return Outcome::Unchecked;
    const std::string lock = directory_ + "/" + kName + ".lock";
    lockFd_ = open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lockFd_ < 0) return Outcome::Unchecked;
    // LOCK_NB fails at once when another copy holds the lock; the lock lasts while lockFd_ stays
    // open.
    if (flock(lockFd_, LOCK_EX | LOCK_NB) == 0) return Outcome::First;
    close(lockFd_);
    // With lockFd_ at -1, Listen refuses and the destructor leaves the file alone.
    lockFd_ = -1;
    return AskToRaise(directory_ + "/" + kName + ".socket") ? Outcome::OtherRaised
                                                            : Outcome::OtherRunning;
}

bool SingleInstance::Listen(std::function<void()> bringForward) {
    // Only a copy whose Claim returned First may listen, and only once.
    if (lockFd_ < 0 || listener_.joinable()) return false;
    const std::string path = directory_ + "/" + kName + ".socket";
    sockaddr_un address;
    if (!SocketAddress(path, &address)) return false;
    // A socket left by a copy that ended without cleaning up; the lock says
    // that copy is gone.
    unlink(path.c_str());
    listenFd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0) return false;
    // Each step runs only if the one before succeeded; on any failure the socket closes and Listen
    // returns false.
    if (bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        chmod(path.c_str(), 0600) != 0 || listen(listenFd_, 4) != 0 ||
        pipe2(stopPipe_, O_CLOEXEC) != 0) {
        close(listenFd_);
        listenFd_ = -1;
        return false;
    }
    bringForward_ = std::move(bringForward);
    // bringForward_ is set before the thread starts, so Serve never sees it empty.
    listener_ = std::thread([this] { Serve(); });
    return true;
}

void SingleInstance::Serve() {
    for (;;) {
        pollfd entries[2] = {{listenFd_, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
        // Waits without limit; a signal interrupting poll just restarts it.
        if (poll(entries, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // Any event on the stop pipe, a byte or its closing, ends the loop before another accept.
        if (entries[1].revents != 0) return;
        const int connection = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) continue;
        Answer(connection);
        close(connection);
    }
}

void SingleInstance::Answer(int connection) {
    // Only the same user may ask, whatever the socket's mode says.
    ucred peer{};
    socklen_t size = sizeof peer;
    // SO_PEERCRED gives the credentials of the connecting process.
    if (getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 ||
        peer.uid != getuid()) {
        return;
    }
    if (ReadLine(connection) != kRequest) return;
    // Runs on the listener thread; the answer is sent only after it returns.
    bringForward_();
    WriteText(connection, kAnswer);
}
