// SPDX-License-Identifier: LGPL-2.1-or-later
#include "kite/sms/septet_unpacker.h"

#include "kite/sms/pdu_hex.h"

void Unpack7bit(HexReader& reader, int septets, int headerOctets, char* codes) {
    unsigned accumulator = 0;
    int bits = 0;
    const int used = (8 * headerOctets) % 7;
    if (headerOctets > 0 && used != 0) {
        accumulator = reader.Octet("the user data") >> (7 - used);
        bits = used + 1;
    }
    // The loop reads an octet only when fewer than seven bits are left, so
    // it needs exactly the octets that hold the septets' remaining bits:
    // they are checked once and read without further checks.
    const int missingBits = 7 * septets - bits;
    const char* digits = reader.Take(missingBits > 0 ? (missingBits + 7) / 8 : 0, "the user data");
    for (int i = 0; i < septets; ++i) {
        if (bits > 6) {
            bits = 0;
        } else {
            accumulator |= HexReader::OctetAt(digits) << bits;
            digits += 2;
            ++bits;
        }
        codes[i] = static_cast<char>(accumulator & 0x7F);
        accumulator >>= 7;
    }
}
