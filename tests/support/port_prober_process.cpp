// SPDX-License-Identifier: GPL-2.0-or-later
#include "support/port_prober_process.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

extern char** environ;

namespace {

// The prober's path is built from KITE_TEST_BUILD_DIR, which is fixed at compile time, so the test
// never searches PATH for it.
const std::string kProber = std::string(KITE_TEST_BUILD_DIR) + "/tests/port_prober";
constexpr int kLineMs = 10000;

}  // namespace

PortProber::~PortProber() {
    LetGo();
    if (out_ >= 0) close(out_);
}

bool PortProber::Start(const std::string& node) {
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0) return false;
    if (pipe2(out, O_CLOEXEC) != 0) {
        close(in[0]);
        close(in[1]);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's standard input and output become the pipe ends; dup2 clears close-on-exec on the
    // copy, while O_CLOEXEC keeps the originals and the parent's ends out of the child after exec.
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    std::string program = kProber, path = node;
    char* argv[] = {&program[0], &path[0], nullptr};
    const int error = posix_spawn(&pid_, kProber.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent drops the child's ends, so a read on out_ sees end of file once the child exits
    // or closes its output.
    close(in[0]);
    close(out[1]);
    in_ = in[1];
    out_ = out[0];
    // After a failed spawn the pipe ends are still kept, so LetGo and the destructor close them,
    // and LetGo skips the wait.
    if (error != 0) pid_ = -1;
    return error == 0;
}

std::string PortProber::Line() {
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kLineMs);
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd entry{out_, POLLIN, 0};
        // Polls in 100 ms slices and reads one byte at a time, so nothing past the newline is
        // consumed and the next call starts at the next line.
        if (poll(&entry, 1, 100) <= 0) continue;
        char c = 0;
        // End of file or a read error drops any partial line and returns "".
        if (read(out_, &c, 1) != 1) return "";
        if (c == '\n') return line;
        line += c;
    }
    return "";
}

bool PortProber::Ask(const std::string& request) {
    const std::string text = request + "\n";
    return write(in_, text.data(), text.size()) == static_cast<ssize_t>(text.size());
}

int PortProber::LetGo() {
    if (in_ >= 0) close(in_);
    in_ = -1;
    if (pid_ <= 0) return -1;
    int status = -1;
    // Blocks until the child exits, which the closed input above is meant to bring about.
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return status;
}
