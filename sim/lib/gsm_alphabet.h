// SPDX-License-Identifier: GPL-2.0-or-later
// The card's own copy of the GSM 7-bit default alphabet (one septet per byte,
// unpacked, as text travels in AT commands after AT+CSCS="GSM"). The simulator
// keeps its text in UTF-8 and converts at the wire.
#pragma once

#include <string>

namespace cardsim {

// UTF-8 to GSM septets. Characters of the extension table become ESC (0x1B)
// followed by their code; characters without a GSM form become '?'.
std::string Utf8ToGsm(const std::string& utf8);

// GSM septets to UTF-8. Only the low 7 bits of a byte count; ESC selects the
// extension table for the next septet; an unknown extension gives a blank.
std::string GsmToUtf8(const std::string& gsm);

// The same conversions applied only between double quotes; quote characters
// and everything outside quotes are copied unchanged.
std::string QuotedUtf8ToGsm(const std::string& line);
std::string QuotedGsmToUtf8(const std::string& line);

// Next code point of a UTF-8 string at *pos (advances *pos); malformed bytes
// are taken one at a time as their own value.
char32_t NextCodePoint(const std::string& text, size_t* pos);
void AppendUtf8(std::string* out, char32_t cp);

}  // namespace cardsim
