// SPDX-License-Identifier: LGPL-2.1-or-later
// The one way a public function or an operation runs its work: the thrown
// result code becomes the return value, optionally under the interface lock
// and with the busy retry.
//
//   return KtLockedCall([&] { ...; return KtSuccess; });
//
// The body returns a KtResult (a non-negative payload is passed through) or
// throws one.
#pragma once

#include <cstdint>
#include <new>

#include "kite/frame/clock.h"
#include "kite/frame/library.h"
#include "kite/frame/build_seam.h"
#include "kite/frame/result.h"

// Catches the thrown code. Memory exhaustion becomes KtErrorOutOfMemory.
template <typename Body>
KtResult KtCall(Body&& body) {
    try {
        return body();
    } catch (KtResult code) {
        return code;
    } catch (const std::bad_alloc&) {
        return KtErrorOutOfMemory;
    }
}

// KtCall under the interface lock.
template <typename Body>
KtResult KtLockedCall(Body&& body) {
    ScopedLock lock(KtInterfaceLock());
    return KtCall(body);
}

// Whether the device is shutting down: the busy retry stops at once then.
bool KtDeviceGoingDown();

// KtLockedCall, repeated while the card answers busy (+CME ERROR: 769):
// every second for up to 20 s, then KtErrorBusyTimeout; at once
// KtErrorBusyTimeout when the device starts going down. The lock is held
// through all attempts and pauses.
template <typename Body>
KtResult KtBusyRetryCall(Body&& body) {
    ScopedLock lock(KtInterfaceLock());
    const std::uint32_t start = KtMilliseconds();
    for (;;) {
        const KtResult result = KtCall(body);
        if (result != KtErrorCardBusy) return result;
        const KtLibraryTimings timing = LibraryTimings();
        if (KtDeviceGoingDown() || KtMilliseconds() - start > timing.busyRetryLimitMs - 1) {
            return KtErrorBusyTimeout;
        }
        KtSleep(timing.busyRetryPauseMs);
    }
}
