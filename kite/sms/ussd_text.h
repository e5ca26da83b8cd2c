// SPDX-License-Identifier: LGPL-2.1-or-later
// The text of a network's USSD message, decoded by its data coding scheme
// (3GPP TS 23.038, the cell-broadcast scheme that USSD uses). Cards send it
// as packed GSM 7-bit octets in hexadecimal, UCS2 in hexadecimal, or as
// plain text in the command port's character set, which the line engine
// already turned into host characters.
#pragma once

namespace GSM {

// The coding a scheme gives: 0 GSM 7-bit, 1 8-bit data, 2 UCS2. Reserved
// values and -1 (no scheme) count as GSM 7-bit, as the standard says.
int UssdCoding(int dcs);

// Decodes text into out (capacity bytes, terminator included; longer text
// is cut) and returns the coding. 7-bit text made only of hexadecimal
// digits, an even number of them, is taken as packed octets: a reply in
// plain text is words, never such a run. Without a scheme (dcs -1) the
// text is kept as it came. Hexadecimal is taken as far as it is
// sound: an odd last digit is dropped, a character without a host form is
// left out. Text that is not hexadecimal is kept as it came, and so is
// 7-bit text of an odd number of digits, which cannot be packed octets.
int DecodeUssdText(const char* text, int dcs, char* out, int capacity);

}  // namespace GSM
