// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/kitectl/control_channel.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "kite/frame/platform_root.h"

namespace {

// A request may carry at most 64 arguments of at most 8192 bytes each. The budget is given to each
// ReadExactly call on its own, not to the request as a whole.
constexpr std::uint32_t kMaxArguments = 64;
constexpr std::uint32_t kMaxArgumentBytes = 8192;
constexpr int kRequestBudgetMs = 5000;

// A client that connects and then sends nothing must not hold up the holder.
bool ReadExactly(int fd, void* buffer, size_t size, int budgetMs) {
    auto* bytes = static_cast<char*>(buffer);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(budgetMs);
    size_t done = 0;
    while (done < size) {
        // A negative budget waits without limit. Otherwise poll runs before each read, so a client
        // that stays silent ends the read when the deadline passes.
        if (budgetMs >= 0) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                                  deadline - std::chrono::steady_clock::now())
                                  .count();
            if (left <= 0) return false;
            struct pollfd p = {fd, POLLIN, 0};
            const int ready = poll(&p, 1, static_cast<int>(left));
            // After EINTR the loop recomputes the time left, so the deadline stays the one set on
            // entry.
            if (ready < 0 && errno == EINTR) continue;
            if (ready <= 0) return false;
        }
        const ssize_t n = read(fd, bytes + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        // A read of 0 bytes is the end of the stream: the other end closed before the whole size
        // arrived.
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

bool WriteAll(int fd, const void* buffer, size_t size) {
    const auto* bytes = static_cast<const char*>(buffer);
    size_t done = 0;
    while (done < size) {
        // MSG_NOSIGNAL makes a closed peer give an error here, instead of a SIGPIPE that would end
        // the process.
        const ssize_t n = send(fd, bytes + done, size - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

bool WriteBlock(int fd, const std::string& text) {
    const auto length = static_cast<std::uint32_t>(text.size());
    return WriteAll(fd, &length, sizeof length) && WriteAll(fd, text.data(), text.size());
}

bool ReadBlock(int fd, std::string* text, std::uint32_t limit, int budgetMs) {
    std::uint32_t length = 0;
    // The length is checked against the limit before anything is allocated. A length of 9000 with
    // a limit of 8192 fails without reading the body.
    if (!ReadExactly(fd, &length, sizeof length, budgetMs) || length > limit) return false;
    text->assign(length, '\0');
    // A zero length skips the read, so an empty block needs no buffer.
    return length == 0 || ReadExactly(fd, &(*text)[0], length, budgetMs);
}

// The status of a refusal, as kitectl's ExitBusy.
constexpr std::int32_t kRefusedStatus = 4;

// The parts go out in order (status, output, errors), and each write happens only if the one
// before succeeded.
void Reply(int client, std::int32_t status, const std::string& out, const std::string& err) {
    if (WriteAll(client, &status, sizeof status) && WriteBlock(client, out)) {
        WriteBlock(client, err);
    }
}

// The socket file's address; 0 when the path does not fit.
socklen_t Address(const std::string& path, struct sockaddr_un* address) {
    // Zeroing first leaves the byte after the copied path as its terminating NUL.
    std::memset(address, 0, sizeof *address);
    address->sun_family = AF_UNIX;
    // The path must leave room for that NUL in sun_path, so a path as long as the array or longer
    // yields 0. The returned length counts the NUL.
    if (path.empty() || path.size() >= sizeof address->sun_path) return 0;
    std::memcpy(address->sun_path, path.data(), path.size());
    return static_cast<socklen_t>(offsetof(struct sockaddr_un, sun_path) + path.size() + 1);
}

// Only a directory of this user that nobody else may enter holds the
// socket: then no other user can have put a socket of theirs there first.
bool IsPrivateDirectory(const std::string& path) {
    struct stat info {};
    // lstat does not follow a symbolic link at the name. A mode with no group or other bits (& 077
    // == 0) means only the owner may enter.
    return lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == geteuid() &&
           (info.st_mode & 077) == 0;
}

// The user's runtime directory; for root, and for a user without one, a
// directory of the program's own, made private.
std::string ControlDirectory() {
    // secure_getenv gives null in a secure-execution (set-user-ID) run, which then falls back to
    // the /tmp directory.
    const char* runtime = secure_getenv("XDG_RUNTIME_DIR");
    std::string directory;
    if (geteuid() == 0) {
        // The results of mkdir are not checked here; IsPrivateDirectory decides alone, and any
        // directory that fails it yields "" and thus no channel.
        mkdir(KtRooted("/run").c_str(), 0755);  // there already, unless under a test root
        directory = KtRooted("/run/wayfarerlink");
    } else if (runtime != nullptr && *runtime == '/') {
        directory = runtime;
    } else {
        directory = "/tmp/wayfarerlink-" + std::to_string(geteuid());
    }
    mkdir(directory.c_str(), 0700);  // an existing one is checked below
    return IsPrivateDirectory(directory) ? directory : "";
}

// The other end runs as the same user, or as root.
bool TrustedPeer(int fd) {
    // SO_PEERCRED reports the peer's credentials as they were when it connected or listened.
    struct ucred peer = {};
    socklen_t size = sizeof peer;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0) return false;
    return peer.uid == getuid() || peer.uid == 0;
}

// 64-bit FNV-1a over the card path's bytes: the same path always gives the same socket name, and
// every card's name has the same length.
std::uint64_t Fnv1a(const std::string& text) {
    std::uint64_t hash = 14695981039346656037ull;
    for (const char c : text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    return hash;
}

}  // namespace

std::string ControlSocketName(const std::string& cardPath) {
    const std::string directory = ControlDirectory();
    if (directory.empty()) return "";
    char name[48];
    // Sixteen zero-padded hex digits; the whole name is 30 characters, well within 48.
    std::snprintf(name, sizeof name, "/kitectl-%016llx.sock",
                  static_cast<unsigned long long>(Fnv1a(cardPath)));
    return directory + name;
}

ControlServer::~ControlServer() {
    Stop();
}

bool ControlServer::Start(const std::string& name, ControlHandler handler) {
    // A second Start while listening returns true and keeps the first handler.
    if (listener_ >= 0) return true;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    struct sockaddr_un address;
    const socklen_t length = Address(name, &address);
    // The holder of the card is the only one that listens: a socket left at
    // the name is from a holder that died.
    struct stat stale {};
    // Only a socket file at the name is removed; any other kind of file stays, and bind then
    // fails.
    if (length != 0 && lstat(name.c_str(), &stale) == 0 && S_ISSOCK(stale.st_mode)) {
        unlink(name.c_str());
    }
    if (length == 0 || bind(fd, reinterpret_cast<struct sockaddr*>(&address), length) != 0 ||
        listen(fd, 4) != 0 || pipe2(stop_, O_CLOEXEC) != 0) {
        close(fd);
        return false;
    }
    path_ = name;
    listener_ = fd;
    handler_ = std::move(handler);
    // The thread starts last, after listener_ and handler_ are set, since Serve reads both.
    thread_ = std::thread([this] { Serve(); });
    return true;
}

void ControlServer::Stop() {
    if (listener_ < 0) return;
    (void)!write(stop_[1], "x", 1);
    if (thread_.joinable()) thread_.join();
    close(listener_);
    close(stop_[0]);
    close(stop_[1]);
    unlink(path_.c_str());
    listener_ = -1;
}

void ControlServer::Serve() {
    for (;;) {
        struct pollfd fds[2] = {{listener_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // The stop pipe is checked before accept, so a stop wins even while a client is waiting.
        if (fds[1].revents != 0) return;
        const int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) continue;
        // A client of another user gets the refusal without any of its request being read.
        if (TrustedPeer(client)) {
            ServeClient(client);
        } else {
            Reply(client, kRefusedStatus, "",
                  "kitectl: busy: the kitectl that holds the card runs as another user\n");
        }
        close(client);
    }
}

void ControlServer::ServeClient(int client) {
    std::uint32_t count = 0;
    // A count of 0 or above 64, or a silent client, ends the connection without a reply; the
    // client then sees ForwardOutcome::Broken.
    if (!ReadExactly(client, &count, sizeof count, kRequestBudgetMs) || count == 0 ||
        count > kMaxArguments) {
        return;
    }
    std::vector<std::string> argv(count);
    for (std::string& argument : argv) {
        if (!ReadBlock(client, &argument, kMaxArgumentBytes, kRequestBudgetMs)) return;
    }
    std::string out, err;
    // The handler runs on the serving thread, one request at a time, so a long command holds up
    // the clients after it.
    const std::int32_t status = handler_(argv, &out, &err);
    // The secrets of the request are not kept.
    for (std::string& argument : argv) std::fill(argument.begin(), argument.end(), '\0');
    Reply(client, status, out, err);
}

// Connecting is enough to find a listener. The client then closes at once, so the holder reads end
// of stream and drops the connection without waiting out its budget.
bool HolderListening(const std::string& name) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    struct sockaddr_un address;
    const socklen_t length = Address(name, &address);
    const bool listening = length != 0 &&
                           connect(fd, reinterpret_cast<struct sockaddr*>(&address), length) == 0 &&
                           TrustedPeer(fd);
    close(fd);
    return listening;
}

ForwardOutcome ForwardToHolder(const std::string& name, const std::vector<std::string>& argv,
                               FILE* out, FILE* err, int* status) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return ForwardOutcome::NoHolder;
    struct sockaddr_un address;
    const socklen_t length = Address(name, &address);
    if (length == 0 || connect(fd, reinterpret_cast<struct sockaddr*>(&address), length) != 0 ||
        !TrustedPeer(fd)) {
        close(fd);
        return ForwardOutcome::NoHolder;
    }
    const auto count = static_cast<std::uint32_t>(argv.size());
    bool sent = WriteAll(fd, &count, sizeof count);
    for (const std::string& argument : argv) sent = sent && WriteBlock(fd, argument);
    std::int32_t result = 0;
    std::string output, errors;
    // The reads wait without limit, since the holder answers only once the command is done. Each
    // block may be up to 64 MiB.
    const bool answered = sent && ReadExactly(fd, &result, sizeof result, -1) &&
                          ReadBlock(fd, &output, 64u << 20, -1) &&
                          ReadBlock(fd, &errors, 64u << 20, -1);
    close(fd);
    if (!answered) return ForwardOutcome::Broken;
    // Output is written only after the whole reply has arrived, so a holder that goes away
    // mid-reply prints nothing, and *status is set only on Done.
    std::fwrite(output.data(), 1, output.size(), out);
    std::fwrite(errors.data(), 1, errors.size(), err);
    std::fflush(out);
    std::fflush(err);
    *status = result;
    return ForwardOutcome::Done;
}
