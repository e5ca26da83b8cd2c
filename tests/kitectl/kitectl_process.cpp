// SPDX-License-Identifier: GPL-2.0-or-later
#include "kitectl/kitectl_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

// The parent's own environment, copied by ChildEnvironment for the child.
extern char** environ;

namespace {

// Any inherited KITE_ROOT is always dropped, and XDG_DATA_HOME only when a root is given. For
// example, root "/r" appends KITE_ROOT=/r and XDG_DATA_HOME=/r/data, while an empty root adds
// nothing and keeps XDG_DATA_HOME.
std::vector<std::string> ChildEnvironment(const std::string& root) {
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const bool replaced = std::strncmp(*entry, "KITE_ROOT=", 10) == 0 ||
                              (!root.empty() && std::strncmp(*entry, "XDG_DATA_HOME=", 14) == 0);
        if (!replaced) environment.push_back(*entry);
    }
    // The user's records (message archive, data use) of a run against a
    // simulated card stay under its root.
    if (!root.empty()) {
        environment.push_back("KITE_ROOT=" + root);
        environment.push_back("XDG_DATA_HOME=" + root + "/data");
    }
    return environment;
}

// The pointers point into the strings of texts, so they stay valid only while texts lives
// unchanged; the null entry ends the list as posix_spawn needs.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (std::string& text : texts) pointers.push_back(&text[0]);
    pointers.push_back(nullptr);
    return pointers;
}

}  // namespace

KitectlProcess::KitectlProcess(const std::vector<std::string>& arguments,
                               const KitectlOptions& options) {
    int in[2], out[2], err[2];
    // All pipe ends are close-on-exec so the parent's ends never reach the child; the dup2 file
    // actions give the child its own copies on 0, 1 and 2. An early return leaves pid_ at -1, so
    // Wait returns -1.
    if (pipe2(in, O_CLOEXEC) != 0) return;
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    // The program path is also the child's argv[0], ahead of the given arguments.
    std::vector<std::string> argv = {options.program};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<std::string> environment = ChildEnvironment(options.root);
    std::vector<char*> argvPointers = Pointers(argv);
    std::vector<char*> environmentPointers = Pointers(environment);
    const int rc = posix_spawn(&pid_, options.program.c_str(), &actions, nullptr,
                               argvPointers.data(), environmentPointers.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent must close the child's pipe ends, or Collect would never see end-of-file on out
    // and err.
    close(in[0]);
    close(out[1]);
    close(err[1]);
    if (rc != 0) {
        pid_ = -1;
        close(in[1]);
        close(out[0]);
        close(err[0]);
        return;
    }
    // This is process-wide: a write to a child that has already ended fails instead of killing the
    // test process.
    signal(SIGPIPE, SIG_IGN);
    // A single write, which blocks while the input exceeds what the pipe holds and the child is
    // not reading; closing the pipe afterwards gives the child end-of-file on its input.
    if (!options.input.empty()) (void)!write(in[1], options.input.data(), options.input.size());
    close(in[1]);
    reader_ = std::thread([this, o = out[0], e = err[0]] { Collect(o, e); });
}

KitectlProcess::~KitectlProcess() {
    // An unreaped child is killed and reaped before the reader is joined, so that the reader can
    // reach end-of-file instead of blocking the join.
    if (pid_ > 0 && !reaped_) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (reader_.joinable()) reader_.join();
}

// Runs on the reader thread until both streams end. A read of 0 or an error closes that stream and
// sets its fd to -1, which poll then ignores. A failing poll, such as an interrupted one, is
// retried.
void KitectlProcess::Collect(int outFd, int errFd) {
    struct pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
    int open = 2;
    while (open > 0) {
        if (poll(fds, 2, -1) < 0) continue;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            char buffer[4096];
            const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n <= 0) {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open;
                continue;
            }
            // Every chunk wakes the waiters in WaitForText so they can check again.
            std::lock_guard<std::mutex> lock(mutex_);
            (i == 0 ? out_ : err_).append(buffer, static_cast<size_t>(n));
            changed_.notify_all();
        }
    }
    std::lock_guard<std::mutex> lock(mutex_);
    closed_ = true;
    changed_.notify_all();
}

// Waiting stops on the text or on both streams closing, but only finding the text returns true: a
// timeout or an end without the text gives false. stream reads out_ or err_ unlocked, so it is
// called only under mutex_.
bool KitectlProcess::WaitForText(const std::string& (KitectlProcess::*stream)() const,
                                 const std::string& text, int timeoutMs) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
        return (this->*stream)().find(text) != std::string::npos || closed_;
    }) && (this->*stream)().find(text) != std::string::npos;
}

bool KitectlProcess::WaitForOutput(const std::string& text, int timeoutMs) {
    return WaitForText(&KitectlProcess::OutLocked, text, timeoutMs);
}

bool KitectlProcess::WaitForError(const std::string& text, int timeoutMs) {
    return WaitForText(&KitectlProcess::ErrLocked, text, timeoutMs);
}

void KitectlProcess::Signal(int signalNumber) {
    if (pid_ > 0 && !reaped_) kill(pid_, signalNumber);
}

// Polls every 5 ms until the deadline, then kills and reaps the child. Later calls return the
// cached status. Joining the reader means that Out and Err hold all output once this returns.
int KitectlProcess::Wait(int timeoutMs) {
    if (pid_ <= 0) return -1;
    if (!reaped_) {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        int status = 0;
        while (waitpid(pid_, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() >= deadline) {
                kill(pid_, SIGKILL);
                waitpid(pid_, &status, 0);
                status = -1;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        reaped_ = true;
        status_ = status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    if (reader_.joinable()) reader_.join();
    return status_;
}

std::string KitectlProcess::Out() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return out_;
}

std::string KitectlProcess::Err() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return err_;
}

// Waiting before reading makes the output complete; a program that failed to start gives status -1
// and empty text.
KitectlResult RunKitectl(const std::vector<std::string>& arguments, const KitectlOptions& options,
                         int timeoutMs) {
    KitectlProcess process(arguments, options);
    const int status = process.Wait(timeoutMs);
    return {status, process.Out(), process.Err()};
}
