// SPDX-License-Identifier: LGPL-2.1-or-later
// The line engine's unsolicited seams, filled by the device.
#include "kite/device/device.h"
#include "kite/device/unsolicited.h"
#include "kite/device/unsolicited_table.h"

namespace GSM {

int Device::MatchUnsolicited(const char* text, int length) const {
    return MatchUnsolicitedPrefix(text, length);
}

int Device::HasSecondLine(int unsolicitedType) const {
    return UnsolicitedHasSecondLine(unsolicitedType) ? 1 : 0;
}

void Device::HandleUnsolicited(AnswerLine& line, int unsolicitedType) {
    Unsolicited::HandleUnsolicited(*this, line, unsolicitedType);
}

}  // namespace GSM
