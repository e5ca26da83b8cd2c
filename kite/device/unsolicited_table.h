// SPDX-License-Identifier: LGPL-2.1-or-later
// The card's unsolicited result codes: the 39 prefixes, in the order they
// are compared. A line's unsolicited type is the index of the first prefix
// it begins with (byte for byte, case-sensitive).
#pragma once

namespace GSM {

enum UnsolicitedType : int {
    UnsolicitedRing = 0,
    UnsolicitedClip = 1,
    UnsolicitedColp = 2,
    UnsolicitedBusy = 3,
    UnsolicitedNoCarrier = 4,
    UnsolicitedCreg = 5,
    UnsolicitedCgreg = 6,
    UnsolicitedCmti = 7,
    UnsolicitedSignalQuality = 8,
    UnsolicitedAntennaLevel = 9,
    UnsolicitedCcwa = 10,
    UnsolicitedCds = 11,
    UnsolicitedCmt = 12,
    UnsolicitedOgcvi = 13,
    UnsolicitedSystemInfo = 14,
    UnsolicitedCusd = 15,
    UnsolicitedStc = 16,
    UnsolicitedStud = 17,
    UnsolicitedSttone = 18,
    UnsolicitedCellType = 19,
    UnsolicitedPdpContext = 20,
    UnsolicitedMrdy = 21,
    UnsolicitedBcmSignalQuality = 22,
    UnsolicitedBcmRadioInfo = 23,
    UnsolicitedCount = 39,
};

// The prefix of a type; null outside 0..38.
const char* UnsolicitedPrefix(int type);
// The type of a line, or -1 when it is an ordinary answer line.
int MatchUnsolicitedPrefix(const char* text, int length);
// "+CDS:" and "+CMT:" carry their PDU on the next line.
bool UnsolicitedHasSecondLine(int type);

}  // namespace GSM
