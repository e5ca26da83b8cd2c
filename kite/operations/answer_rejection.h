// SPDX-License-Identifier: LGPL-2.1-or-later
// An answer line of the wrong form found after reading it whole: the rest of
// the answer goes with it, as the answer readers do for a missing field, so
// no stale line reaches the next command.
#pragma once

#include "kite/frame/result.h"
#include "kite/transport/modem.h"

namespace GSM {

[[noreturn]] inline void RejectAnswer(Modem& modem) {
    modem.Answers().DiscardThroughFinal();
    KtThrow(KtErrorUnexpectedAnswer);
}

}  // namespace GSM
