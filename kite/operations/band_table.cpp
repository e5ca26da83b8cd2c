// SPDX-License-Identifier: LGPL-2.1-or-later
#include "kite/operations/band_table.h"

#include <cstring>

namespace GSM {

namespace {

const char* const kBandNames[kBandCount] = {
    "EGSM",  "DCS",   "PCS",  "G850", "U2100", "U1900",
    "U1700", "U17IV", "U850", "U800", "U900",  "U17IX",
};

}  // namespace

// The zero check keeps the scan below from looping forever; a mask of 0x006 stops at bit 1 and
// gives "DCS", and a mask whose lowest set bit is 12 or higher gives "".
const char* BandName(int mask) {
    const unsigned bits = static_cast<unsigned>(mask);
    if (bits == 0) return "";
    int lowest = 0;
    while ((bits & (1u << lowest)) == 0) ++lowest;
    return lowest < kBandCount ? kBandNames[lowest] : "";
}

int BandBit(const char* text) {
    for (int bit = 0; bit < kBandCount; ++bit) {
        // Only an exact match counts, so "egsm" or "EGSM " gives 0.
        if (std::strcmp(text, kBandNames[bit]) == 0) return 1 << bit;
    }
    return 0;
}

bool BandsQuoted(int cardType) {
    return cardType == 0x1900 || cardType == 0x1B00;
}

bool EndsInBandState(const KtString& text, bool* enabled) {
    const int length = text.Length();
    if (length == 0) return false;
    const char last = text.CStr()[length - 1];
    // A text ending in any other character, such as "EGSM: 2", returns false and leaves *enabled
    // untouched.
    if (last != '0' && last != '1') return false;
    *enabled = last == '1';
    return true;
}

bool IsBandLineFor(const KtString& line, const KtString& key) {
    return line.Compare(key.CStr(), key.Length()) == 0;
}

}  // namespace GSM
