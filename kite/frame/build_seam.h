// SPDX-License-Identifier: LGPL-2.1-or-later
// What a test program may replace in the library, and nothing else can:
// the library's waits and pauses, and the record of the card it has open.
// The library defines both functions weak, with the values it runs with;
// nothing in it changes them. A test program links its own (strong)
// definitions, which the linker takes instead, so no setter is compiled
// into the library.
#pragma once

#include <cstdint>

#include "kite/kite_types.h"

struct KtLibraryTimings {
    // The busy retry: how long the card may answer "busy" before an
    // operation gives up, and the pause between attempts.
    std::uint32_t busyRetryLimitMs = 20000;
    unsigned busyRetryPauseMs = 1000;
    // The budget of a USSD request for the command and the network's reply.
    int ussdReplyTimeoutMs = 30000;
    // Card detection's pause between scans: two waits of this much.
    unsigned scanPauseMs = 500;
    // The Communicator's wait on its queue before an idle tick.
    int communicatorIdleWaitMs = 1000;
    // How long Thread::Stop waits for a thread to end: polls of 50 ms.
    int threadStopPolls = 200;
};

// Read at each use, so a test program's values apply from the next wait on.
KtLibraryTimings LibraryTimings();

// The same way in for the card: the device reads the record of the card it
// has open through AdjustCardRecord, which in the library (weak) leaves it
// as detection reported it; a test program's own definition makes it a card
// variant detection never reports. Called only while a card is present.
void AdjustCardRecord(PwCardInfo& record);
