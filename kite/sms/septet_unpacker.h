// SPDX-License-Identifier: LGPL-2.1-or-later
// GSM 7-bit packing read back: septets packed least significant bit first
// (3GPP TS 23.038), as in message user data and in USSD strings.
#pragma once

class HexReader;

// Reads septets codes into codes. The reader stands after a header of
// headerOctets octets, whose fill bits are skipped. Running out of octets
// raises KtErrorTruncatedHex (HexReader).
void Unpack7bit(HexReader& reader, int septets, int headerOctets, char* codes);
