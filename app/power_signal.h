// SPDX-License-Identifier: GPL-2.0-or-later
// Carries the system's power signal (SIGPWR, sent by the standby script
// before the machine suspends) out of its signal handler, and with it the
// signals that end the program (SIGTERM, SIGHUP at logout, SIGINT), which
// must not end it before its connection is ended.
//
// The handler only writes one byte to a pipe (async-signal-safe); a small
// thread reads the pipe and calls the receiver once per byte, so every
// delivery of the signal leads to exactly one call, made outside the
// handler. One forwarder at a time may be started in a process.
#pragma once

#include <csignal>
#include <functional>
#include <thread>

class PowerSignalForwarder {
  public:
    using Receiver = std::function<void()>;

    PowerSignalForwarder() = default;
    PowerSignalForwarder(const PowerSignalForwarder&) = delete;
    PowerSignalForwarder& operator=(const PowerSignalForwarder&) = delete;
    ~PowerSignalForwarder();

    // Installs the handler (empty signal mask) and starts the reader. With
    // onEnd, the end signals are caught too and each delivery calls onEnd.
    // Returns false when the pipe, the thread or a handler cannot be set up.
    bool Start(Receiver receiver, Receiver onEnd = nullptr);
    // Ignores the power signal from now on, gives the end signals back
    // their earlier handling, lets the reader deliver what already arrived,
    // and stops it.
    void Stop();
    bool IsRunning() const { return reader.joinable(); }

  private:
    void ReadLoop();

    Receiver receiver;
    Receiver endReceiver;
    std::thread reader;
    // What the end signals did before Start, put back by Stop.
    struct sigaction savedEndActions[3] = {};
};
