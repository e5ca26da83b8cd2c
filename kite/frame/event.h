// SPDX-License-Identifier: LGPL-2.1-or-later
// Event: an auto-reset or manual-reset signal with timed waits.
#pragma once

#include <pthread.h>

class Event {
  public:
    Event() = default;
    ~Event();
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    // 0 or a POSIX error number. Re-creating destroys the old objects first.
    int Create(int manualReset, int initialState);
    void Set();
    // Wakes waiters too; they find the state 0 and still return 0.
    void Reset();
    // 0 when woken or already signalled, 110 (ETIMEDOUT) when the time ran
    // out, -1 with errno set otherwise. -1 as timeout waits without limit.
    int Wait(int timeoutMs);
    int Destroy();

    int IsCreated() const { return created_; }

  private:
    void Store(int state);

    pthread_cond_t condition_{};
    pthread_mutex_t guard_{};
    int created_ = 0;
    int manualReset_ = 0;
    int state_ = 0;
};
