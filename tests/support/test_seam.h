// SPDX-License-Identifier: GPL-2.0-or-later
// What a test program replaces in the library (kite/frame/build_seam.h).
// Every test program links test_seam.cpp, whose LibraryTimings and
// AdjustCardRecord replace the library's weak ones; until a test changes
// something the library runs as it ships.
#pragma once

#include <functional>

#include "kite/frame/build_seam.h"

// Changes some of the waits; the library reads them at its next wait.
void ChangeTestTimings(const std::function<void(KtLibraryTimings&)>& change);
// The waits now in force.
KtLibraryTimings CurrentTestTimings();

// Makes the open card (and any card opened later) a variant detection never
// reports: change is applied to the record the device reads, after the
// changes given before it.
void ChangeTestCard(const std::function<void(PwCardInfo&)>& change);

// Back to the library's own waits and the card as detected.
void ResetTestSeam();
