// SPDX-License-Identifier: LGPL-2.1-or-later
#include "kite/frame/library.h"

#include <atomic>

namespace {
std::atomic<int> gInitialized{0};
}  // namespace

int KtLibraryInitialized() {
    return gInitialized.load();
}
void KtSetLibraryInitialized(int on) {
    gInitialized.store(on ? 1 : 0);
}

// Never destroyed: the static device may still take it during exit.
RecursiveMutex& KtInterfaceLock() {
    static RecursiveMutex& lock = *new RecursiveMutex;
    return lock;
}
