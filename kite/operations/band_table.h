// SPDX-License-Identifier: LGPL-2.1-or-later
// The card's frequency bands: one bit of a band mask each, named in the
// card's "_OPBM" answers and commands, and the reading of one answer line.
#pragma once

#include "kite/frame/kt_string.h"
#include "kite/kite_types.h"

namespace GSM {

// Bits 0 to 11 are bands; the rest of a mask names none.
constexpr int kBandCount = 12;
// The public band bits are this table's bits (the names are checked by the
// band table's tests).
static_assert(KtBandEgsm == 1 && KtBandU17IX == 1 << (kBandCount - 1) &&
                  KtBandAll == (1 << kBandCount) - 1,
              "public band bits");

// The name of the lowest set bit ("EGSM" for 0x001, ... "U17IX" for 0x800),
// other bits ignored; "" for 0 or when that bit is above 11.
const char* BandName(int mask);
// The single bit whose name equals text exactly (case-sensitive); 0 when
// none does.
int BandBit(const char* text);

// One line of the "AT_OPBM?" answer. Cards of types 0x1900 and 0x1B00 quote
// the name ("EGSM",1), the others write it bare (EGSM: 1); in both the last
// character is the state digit.
struct BandLine {
    // The line has the form of its style; otherwise name and enabled mean
    // nothing.
    bool wellFormed = false;
    KtString name;
    bool enabled = false;
};

bool BandsQuoted(int cardType);

// Whether a whole answer line is the line of the band with this key (the
// name, quoted in the quoted style), compared over the key's length.
bool IsBandLineFor(const KtString& line, const KtString& key);
// Whether a line ends in a state digit; *enabled is 1 for "1".
bool EndsInBandState(const KtString& text, bool* enabled);

// Reads the line at the reader's cursor (a GSM::Line or the GSM::Modem). A
// quoted-style line that does not start (after blanks) with a double quote
// raises KtErrorUnexpectedAnswer; any other malformed line comes back as not
// well formed.
template <typename Reader>
BandLine ReadBandLine(Reader& reader, bool quoted) {
    BandLine result;
    KtString rest;
    if (quoted) {
        reader.ReadQuoted(result.name);
        reader.ReadRest(rest);
        result.wellFormed = EndsInBandState(rest, &result.enabled);
        return result;
    }
    reader.ReadRest(rest);
    const int colon = rest.FindChar(':');
    result.wellFormed = colon > 0 && EndsInBandState(rest, &result.enabled);
    if (result.wellFormed) result.name = rest.Left(colon);
    return result;
}

}  // namespace GSM
