// SPDX-License-Identifier: LGPL-2.1-or-later
// Thread: the base of every long-lived worker (port receiver, Communicator,
// data connection). Detached POSIX thread running the virtual Loop; stopped
// by SignalStop, a bounded wait and, as a last resort, cancellation.
#pragma once

#include <pthread.h>

#include "kite/frame/event.h"

class Thread {
  public:
    Thread() = default;
    virtual ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // The thread body's work; returns when the thread is to end.
    virtual void Loop() = 0;
    // Asks Loop to end; non-zero when the request was delivered.
    virtual int SignalStop() = 0;

    // Starts the thread unless running; raises a result code on failure.
    void Start();
    // Ends the thread if running; never fails. Waits up to about 10 s after
    // SignalStop, then cancels.
    void Stop();
    int IsRunning() const;
    pthread_t ThreadId() const { return threadId_; }

  private:
    static void* Body(void* self);
    void ClearStopped();

    int running_ = 0;
    pthread_t threadId_ = 0;
    Event started_;
};
