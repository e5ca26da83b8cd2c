// SPDX-License-Identifier: LGPL-2.1-or-later
#include "kite/frame/event.h"

#include <cerrno>
#include <ctime>

#include "kite/frame/clock.h"

Event::~Event() {
    Destroy();
}

// If the condition fails to initialise, the mutex is destroyed again and created_ stays 0, so the
// event stays unusable.
int Event::Create(int manualReset, int initialState) {
    if (created_) Destroy();
    int rc = pthread_mutex_init(&guard_, nullptr);
    if (rc != 0) return rc;
    rc = pthread_cond_init(&condition_, nullptr);
    if (rc != 0) {
        pthread_mutex_destroy(&guard_);
        return rc;
    }
    manualReset_ = manualReset ? 1 : 0;
    state_ = initialState ? 1 : 0;
    created_ = 1;
    return 0;
}

void Event::Store(int state) {
    // Before Create, setting or resetting does nothing.
    if (!created_) return;
    pthread_mutex_lock(&guard_);
    state_ = state;
    // A manual-reset event wakes every waiter, and an auto-reset event wakes one.
    if (manualReset_) {
        pthread_cond_broadcast(&condition_);
    } else {
        pthread_cond_signal(&condition_);
    }
    pthread_mutex_unlock(&guard_);
}

void Event::Set() {
    Store(1);
}
void Event::Reset() {
    Store(0);
}

int Event::Wait(int timeoutMs) {
    if (!created_) {
        errno = EINVAL;
        return -1;
    }
    int rc = pthread_mutex_lock(&guard_);
    if (rc == 0) {
        // There is no loop around the wait, so any wake returns 0 even with the state still 0.
        // Callers must recheck their own condition.
        if (state_ == 0) {
            if (timeoutMs == -1) {
                rc = pthread_cond_wait(&condition_, &guard_);
            } else {
                timespec now{};
                clock_gettime(CLOCK_REALTIME, &now);
                const timespec deadline = KtDeadlineAfter(now, timeoutMs);
                rc = pthread_cond_timedwait(&condition_, &guard_, &deadline);
            }
        }
        // An auto-reset event is consumed only by a successful wake; a time-out leaves the state
        // as it was.
        if (!manualReset_ && rc == 0) state_ = 0;
        const int unlocked = pthread_mutex_unlock(&guard_);
        // A failed unlock is reported only when the wait itself succeeded.
        if (rc == 0) rc = unlocked;
    }
    // A time-out comes back as the positive ETIMEDOUT, and every other failure as -1 with errno
    // set.
    if (rc == 0 || rc == ETIMEDOUT) return rc;
    errno = rc;
    return -1;
}

// created_ is cleared first, so a second Destroy, such as the destructor's, returns 0 without
// touching the objects.
int Event::Destroy() {
    if (!created_) return 0;
    created_ = 0;
    int rc = pthread_cond_destroy(&condition_);
    const int rcMutex = pthread_mutex_destroy(&guard_);
    return rc != 0 ? rc : rcMutex;
}
