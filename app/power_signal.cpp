// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/power_signal.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <iterator>
#include <mutex>

namespace {

constexpr char kPowerByte = 'P';
constexpr char kEndByte = 'E';
constexpr char kStopByte = 'S';
// The signals that end the program: kill's default, logout, Ctrl-C.
constexpr int kEndSignals[] = {SIGTERM, SIGHUP, SIGINT};
static_assert(std::size(kEndSignals) == 3, "the forwarder saves one action a signal");

// One pipe for the process, created on first use and kept: a handler that
// runs on another thread while the forwarder stops must never write into a
// descriptor that was closed and reused.
int pipeReadEnd = -1;
std::atomic<int> pipeWriteEnd{-1};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler needs a lock-free int");

bool EnsurePipe() {
    static std::once_flag created;
    std::call_once(created, [] {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) return;
        // A full pipe must not block the handler; the reader drains it.
        fcntl(fds[1], F_SETFL, fcntl(fds[1], F_GETFL) | O_NONBLOCK);
        pipeReadEnd = fds[0];
        pipeWriteEnd.store(fds[1]);
    });
    return pipeWriteEnd.load() >= 0;
}

void WriteByte(char byte) {
    const int savedErrno = errno;
    const int fd = pipeWriteEnd.load(std::memory_order_relaxed);
    if (fd >= 0) {
        const ssize_t written = write(fd, &byte, 1);
        (void)written;  // a full pipe drops the delivery; nothing else is safe here
    }
    errno = savedErrno;
}

void OnPowerSignal(int) {
    WriteByte(kPowerByte);
}

void OnEndSignal(int) {
    WriteByte(kEndByte);
}

bool SetDisposition(int signal, void (*handler)(int), struct sigaction* previous = nullptr) {
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // Restart interrupted system calls: the signal may land on any thread,
    // including the library's port reader, which must not see EINTR.
    action.sa_flags = SA_RESTART;
    return sigaction(signal, &action, previous) == 0;
}

}  // namespace

PowerSignalForwarder::~PowerSignalForwarder() {
    Stop();
}

bool PowerSignalForwarder::Start(Receiver newReceiver, Receiver newEndReceiver) {
    if (IsRunning() || !EnsurePipe()) return false;
    receiver = std::move(newReceiver);
    endReceiver = std::move(newEndReceiver);
    try {
        reader = std::thread(&PowerSignalForwarder::ReadLoop, this);
    } catch (const std::system_error&) {
        return false;
    }
    bool installed = SetDisposition(SIGPWR, &OnPowerSignal);
    if (endReceiver) {
        for (size_t i = 0; i < std::size(kEndSignals); ++i) {
            installed =
                SetDisposition(kEndSignals[i], &OnEndSignal, &savedEndActions[i]) && installed;
        }
    }
    if (!installed) {
        Stop();
        return false;
    }
    return true;
}

void PowerSignalForwarder::Stop() {
    if (!IsRunning()) return;
    SetDisposition(SIGPWR, SIG_IGN);
    if (endReceiver) {
        for (size_t i = 0; i < std::size(kEndSignals); ++i) {
            sigaction(kEndSignals[i], &savedEndActions[i], nullptr);
        }
    }
    // The stop byte queues behind every delivery already written.
    const int fd = pipeWriteEnd.load();
    while (write(fd, &kStopByte, 1) != 1) {
        if (errno != EAGAIN && errno != EINTR) break;
        usleep(1000);
    }
    reader.join();
}

void PowerSignalForwarder::ReadLoop() {
    for (;;) {
        char byte = 0;
        const ssize_t n = read(pipeReadEnd, &byte, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0 || byte == kStopByte) return;
        if (byte == kEndByte) {
            if (endReceiver) endReceiver();
        } else if (receiver) {
            receiver();
        }
    }
}
