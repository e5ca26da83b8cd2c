// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/kitectl/stop_signal.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace {

// The last signal's number, set by the handler and read by Number(); sig_atomic_t so the handler's
// store is never seen half-written.
volatile sig_atomic_t gLastSignal = 0;
// A copy of the pipe's write end at file scope, because the static handler cannot reach the
// instance; it is set once, when Instance() first builds the object.
int gWriteEnd = -1;

}  // namespace

StopSignal& StopSignal::Instance() {
    static StopSignal stop;
    return stop;
}

StopSignal::StopSignal() {
    // When the pipe cannot be made, both ends stay -1: the handler's write then fails quietly,
    // Raised() reads nothing, and poll() skips a negative descriptor.
    if (pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0) pipe_[0] = pipe_[1] = -1;
    gWriteEnd = pipe_[1];
}

void StopSignal::Handler(int signalNumber) {
    // errno is saved and restored so that the code the signal interrupted still sees its own error
    // value.
    const int saved = errno;
    gLastSignal = signalNumber;
    const char byte = static_cast<char>(signalNumber);
    (void)!write(gWriteEnd, &byte, 1);
    errno = saved;
}

void StopSignal::Install() {
    if (installed_) return;
    struct sigaction action = {};
    action.sa_handler = Handler;
    sigemptyset(&action.sa_mask);
    // With SA_RESTART, system calls the signal interrupts resume instead of failing with EINTR;
    // the pipe wakes the holding loop instead.
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
    installed_ = true;
}

bool StopSignal::Raised() {
    char bytes[16];
    while (read(pipe_[0], bytes, sizeof bytes) > 0) raised_ = true;
    return raised_;
}

int StopSignal::Number() const {
    return gLastSignal;
}
