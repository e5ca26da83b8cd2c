// SPDX-License-Identifier: GPL-2.0-or-later
// Thread-safe recorders for what the library calls back: the card listener
// and log lines.
#pragma once

#include <pthread.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "support/log_capture.h"

struct ListenerCall {
    int reason;
    pthread_t thread;
    // When the listener was called, on the monotonic clock.
    std::chrono::steady_clock::time_point at;
};

// Records every call of the plain-function card listener.
class ListenerRecorder {
  public:
    static ListenerRecorder& Instance();
    static void Listener(int reason);

    void Clear();
    std::vector<ListenerCall> Calls();
    // True when at least count calls arrived within the timeout.
    bool WaitForCalls(size_t count, std::chrono::milliseconds timeout);

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<ListenerCall> calls_;
};
