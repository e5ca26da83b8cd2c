// SPDX-License-Identifier: GPL-2.0-or-later
// kitectl's exit statuses, the contract with the scripts that call it (the
// manual page and --help list them).
#pragma once

#include "kite/frame/result.h"

enum ExitStatus : int {
    ExitOk = 0,
    ExitFailed = 1,  // the operation failed (the message names the result code)
    ExitUsage = 2,   // unknown command, missing or malformed argument
    ExitNoCard = 3,  // no card was found, or it went away
    ExitBusy = 4,    // the window, another kitectl or another program holds the card, or it is busy
    ExitRefused = 5,  // refused to risk the last PIN or PUK attempt (see --force)
};

// The status for a failed library call.
int ExitStatusFor(KtResult code);
