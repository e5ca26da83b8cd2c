// SPDX-License-Identifier: LGPL-2.1-or-later
#include "kite/device/unsolicited_table.h"

#include <cstring>

namespace GSM {

namespace {

// Ignored codes keep their place: they must still never reach a command as
// its answer.
const char* const kPrefixes[UnsolicitedCount] = {
    "RING",     "+CLIP:",  "+COLP:",   "BUSY",     "NO CARRIER", "+CREG:",    "+CGREG:",
    "+CMTI:",   "_OSIGQ:", "_OEANT:",  "+CCWA:",   "+CDS:",      "+CMT:",     "_OGCVI:",
    "_OSSYSI:", "+CUSD:",  "+STC:",    "+STUD:",   "+STTONE:",   "_OCTI:",    "_OGACT:",
    "*MRDY:",   "*MCSQ:",  "*MRINFO:", "*MTZ:",    "*MSTKEV:",   "*MTSMENU:", "*MTITEM:",
    "*MTSMS:",  "*MTSS:",  "*MTUSSD:", "*MTDISP:", "*MTKEY:",    "*MTGIN:",   "*MTITXT:",
    "*MTTONE:", "*MTRSH:", "*MTCALL:", "*MTLBR:",
};

}  // namespace

// Any type outside 0..UnsolicitedCount-1 gives null, so callers never index past the table.
const char* UnsolicitedPrefix(int type) {
    return (type >= 0 && type < UnsolicitedCount) ? kPrefixes[type] : nullptr;
}

// Types are tried in table order and the first match wins. A prefix is compared only over its own
// bytes, so whatever follows it on the line does not matter; a prefix longer than length cannot
// match, and null text gives -1.
int MatchUnsolicitedPrefix(const char* text, int length) {
    if (text == nullptr) return -1;
    for (int type = 0; type < UnsolicitedCount; ++type) {
        const int prefixLength = static_cast<int>(std::strlen(kPrefixes[type]));
        if (prefixLength <= length && std::memcmp(text, kPrefixes[type], prefixLength) == 0) {
            return type;
        }
    }
    return -1;
}

// Only these two types have their following PDU line joined to the header as "<header>;<pdu>".
bool UnsolicitedHasSecondLine(int type) {
    return type == UnsolicitedCds || type == UnsolicitedCmt;
}

}  // namespace GSM
