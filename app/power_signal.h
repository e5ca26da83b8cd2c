// Carries the system's power signal (SIGPWR, sent by the standby script
// before the machine suspends) out of its signal handler.
//
// The handler only writes one byte to a pipe (async-signal-safe); a small
// thread reads the pipe and calls the receiver once per byte, so every
// delivery of the signal leads to exactly one call, made outside the
// handler. One forwarder at a time may be started in a process.
#pragma once

#include <functional>
#include <thread>

class PowerSignalForwarder {
  public:
    using Receiver = std::function<void()>;

    PowerSignalForwarder() = default;
    PowerSignalForwarder(const PowerSignalForwarder&) = delete;
    PowerSignalForwarder& operator=(const PowerSignalForwarder&) = delete;
    ~PowerSignalForwarder();

    // Installs the handler (empty signal mask) and starts the reader.
    // Returns false (and installs nothing) when the pipe, the thread or the
    // handler cannot be set up.
    bool Start(Receiver receiver);
    // Ignores the signal from now on, lets the reader deliver what already
    // arrived, and stops it.
    void Stop();
    bool IsRunning() const { return reader.joinable(); }

  private:
    void ReadLoop();

    Receiver receiver;
    std::thread reader;
};
