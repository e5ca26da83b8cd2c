// SPDX-License-Identifier: LGPL-2.1-or-later
// Process-wide library state: the initialised flag and the interface lock.
#pragma once

#include "kite/frame/mutex.h"

// 1 between a successful KtInitialize and KtUninitialize. Read without the
// lock by every public function.
int KtLibraryInitialized();
void KtSetLibraryInitialized(int on);

// The outermost lock: every command-and-answer exchange with the card runs
// under it. Recursive, because operations the Communicator thread also runs
// take it themselves and are reached from public functions holding it.
RecursiveMutex& KtInterfaceLock();
