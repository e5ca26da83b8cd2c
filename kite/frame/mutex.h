// SPDX-License-Identifier: LGPL-2.1-or-later
// The library's mutex: always recursive, always held through a scoped guard
// so that a thrown result code releases it.
#pragma once

#include <pthread.h>

class RecursiveMutex {
  public:
    RecursiveMutex();
    ~RecursiveMutex();
    RecursiveMutex(const RecursiveMutex&) = delete;
    RecursiveMutex& operator=(const RecursiveMutex&) = delete;

    void Lock();
    void Unlock();
    // 1 when taken without waiting.
    int TryLock();

  private:
    pthread_mutex_t mutex_;
};

class ScopedLock {
  public:
    explicit ScopedLock(RecursiveMutex& mutex) : mutex_(mutex) { mutex_.Lock(); }
    ~ScopedLock() { mutex_.Unlock(); }
    ScopedLock(const ScopedLock&) = delete;
    ScopedLock& operator=(const ScopedLock&) = delete;

  private:
    RecursiveMutex& mutex_;
};
