// SPDX-License-Identifier: LGPL-2.1-or-later
#include "kite/frame/thread.h"

#include "kite/frame/api_call.h"
#include "kite/frame/clock.h"
#include "kite/frame/build_seam.h"
#include "kite/frame/log.h"
#include "kite/frame/mutex.h"
#include "kite/frame/result.h"

namespace {

// Guards the running flags of every Thread object.
// Never destroyed: threads and the static device still use it during exit.
RecursiveMutex& ThreadStateMutex() {
    static RecursiveMutex& mutex = *new RecursiveMutex;
    return mutex;
}

// Pause between Stop's polls of IsRunning.
constexpr unsigned kStopPollMs = 50;
constexpr int kStartTimeoutMs = 10000;

unsigned IdOf(pthread_t id) {
    // Used only to print thread ids in log lines.
    return static_cast<unsigned>(id);
}

}  // namespace

Thread::~Thread() {
    // Resets only the bookkeeping (id, running flag, event); it neither signals nor cancels the
    // thread.
    ClearStopped();
}

int Thread::IsRunning() const {
    ScopedLock lock(ThreadStateMutex());
    return running_;
}

void Thread::Start() {
    if (IsRunning()) return;
    // A fresh event for each start; ClearStopped destroys it.
    int rc = started_.Create(0, 0);
    if (rc != 0) KtThrow(KtResultFromErrno(rc));
    pthread_attr_t attributes;
    rc = pthread_attr_init(&attributes);
    if (rc != 0) KtThrow(KtResultFromErrno(rc));
    // Detached: nothing joins the thread, so its end is seen only through running_.
    rc = pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    if (rc != 0) {
        pthread_attr_destroy(&attributes);
        KtThrow(KtResultFromErrno(rc));
    }
    rc = pthread_create(&threadId_, &attributes, &Thread::Body, this);
    pthread_attr_destroy(&attributes);
    if (rc != 0) {
        // Keeps ThreadId at 0 when no thread was created.
        threadId_ = 0;
        KtThrow(KtResultFromErrno(rc));
    }
    // Blocks until Body has set running_ and started_, or 10 s pass. -1 means errno holds the
    // failure; other non-zero values are error codes.
    rc = started_.Wait(kStartTimeoutMs);
    if (rc == -1) KtThrowErrno();
    if (rc != 0) KtThrow(KtResultFromErrno(rc));
}

void* Thread::Body(void* argument) {
    auto* self = static_cast<Thread*>(argument);
    const pthread_t id = pthread_self();
    {
        ScopedLock lock(ThreadStateMutex());
        self->running_ = 1;
    }
    KtLog(KtLogInfo, "Kt: Thread 0x%x's loop is starting", IdOf(id));
    int old = 0;
    // Asynchronous cancellation lets pthread_cancel in Stop end a Loop that never reaches a
    // cancellation point.
    const int rc = pthread_setcanceltype(PTHREAD_CANCEL_ASYNCHRONOUS, &old);
    if (rc != 0) KtLog(KtLogError, "Kt: Setting thread cancellation type failed with 0x%x", rc);
    self->started_.Set();
    // KtCall turns an exception thrown by Loop into a negative result, so the thread still reaches
    // its clean end below.
    const KtResult code = KtCall([self] {
        self->Loop();
        return KtSuccess;
    });
    if (code < 0) {
        KtLog(KtLogError, "Kt: Thread 0x%x's loop threw the exception 0x%x, quitting...", IdOf(id),
              static_cast<unsigned>(code));
    }
    KtLog(KtLogInfo, "Kt: Thread 0x%x's loop is returning", IdOf(id));
    {
        ScopedLock lock(ThreadStateMutex());
        // Cleared under the mutex so Stop's polls see the loop's end.
        self->running_ = 0;
    }
    return nullptr;
}

void Thread::Stop() {
    if (!IsRunning()) return;
    const pthread_t id = threadId_;
    KtLog(KtLogInfo, "Kt: Stopping thread 0x%x...", IdOf(id));
    // A zero from SignalStop skips both the wait and the cancellation. With n polls the loop
    // checks n times and sleeps n-1 times; for example, 3 polls check at about 0, 50 and 100 ms.
    if (SignalStop() != 0) {
        const int polls = LibraryTimings().threadStopPolls;
        for (int i = 0; i < polls && IsRunning(); ++i) {
            if (i + 1 < polls) KtSleep(kStopPollMs);
        }
        if (IsRunning()) {
            KtLog(KtLogError,
                  "Kt: Thread termination timed out for thread 0x%x, cancelling thread...",
                  IdOf(id));
            const int rc = pthread_cancel(id);
            if (rc != 0) {
                KtLog(KtLogError, "Kt: Thread cancellation for thread 0x%x failed with 0x%x",
                      IdOf(id), rc);
            }
        }
    }
    // Also runs after cancellation. A cancelled thread never reaches the end of Body, so running_
    // is cleared here instead.
    ClearStopped();
}

void Thread::ClearStopped() {
    threadId_ = 0;
    {
        ScopedLock lock(ThreadStateMutex());
        running_ = 0;
    }
    started_.Destroy();
}
