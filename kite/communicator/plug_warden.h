// SPDX-License-Identifier: LGPL-2.1-or-later
// PlugWarden: card detection.
//
// A monitor thread looks at the kernel driver's files about once a second,
// and at once when a card's serial node (/dev/ttyHS<n>) appears or goes;
// it keeps the card-info record of the card it finds and calls the one
// registered listener whenever a card arrives or leaves. Process-wide state;
// plain functions returning small non-negative status numbers (0, the
// PwError values below, or a POSIX-threads error number), never result codes.
#pragma once

#include "kite/communicator/card_info.h"

enum PwEventReason : int {
    PwEventReasonInitialization = 0,  // never sent by card detection
    PwEventReasonListenerRegistered = 1,
    PwEventReasonStandby = 2,  // never sent by card detection
    PwEventReasonWakeUp = 3,   // never sent by card detection
    PwEventReasonCardEvent = 4,
};

using PwListener = void (*)(int reason);

// Starts the monitor; 0 when already started.
int PwStart();
// Stops the monitor (cancelling it after 10 s) and empties the record.
// Must not be called from the listener.
int PwStop();
// Stores the listener, replacing any other, and calls it at once on the
// calling thread with PwEventReasonListenerRegistered.
int PwRegisterListener(PwListener listener);
int PwUnregisterListener();
// Copies the current record; record->size must be 2648.
int PwGetCardInfo(PwCardInfo* record);
// Empties the record and skips the next scan, so a card still inserted is
// reported as newly arrived by the scan after it.
int PwForgetCard();
