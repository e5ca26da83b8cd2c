// SPDX-License-Identifier: LGPL-2.1-or-later
#include "kite/frame/mutex.h"

RecursiveMutex::RecursiveMutex() {
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    // Recursive type: the holding thread may lock again, and another thread gets the lock only
    // after as many unlocks as locks.
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&mutex_, &attributes);
    pthread_mutexattr_destroy(&attributes);
}

RecursiveMutex::~RecursiveMutex() {
    pthread_mutex_destroy(&mutex_);
}

void RecursiveMutex::Lock() {
    pthread_mutex_lock(&mutex_);
}
void RecursiveMutex::Unlock() {
    pthread_mutex_unlock(&mutex_);
}
int RecursiveMutex::TryLock() {
    // A busy mutex, or any other failure, gives 0.
    return pthread_mutex_trylock(&mutex_) == 0 ? 1 : 0;
}
