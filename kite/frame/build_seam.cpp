// SPDX-License-Identifier: LGPL-2.1-or-later
#include "kite/frame/build_seam.h"

// Weak: a test program's own definition replaces this one at link time.
__attribute__((weak)) KtLibraryTimings LibraryTimings() {
    return KtLibraryTimings();
}

__attribute__((weak)) void AdjustCardRecord(PwCardInfo&) {}
