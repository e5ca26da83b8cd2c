// SPDX-License-Identifier: LGPL-2.1-or-later
// The rule for quoted text on the command port: text between double quotes
// travels in the GSM 7-bit alphabet, everything else (command names,
// numbers, hexadecimal PDUs) passes unchanged in both directions.
#pragma once

namespace GSM {

// The room ConvertReceivedText needs for count received bytes: a GSM code
// may take several bytes in a multibyte locale.
int ReceivedTextCapacity(int count);

// Converts received bytes into out (room for ReceivedTextCapacity(count)) and returns the
// number of bytes written. Inside quotes ESC selects the extension table for
// the next byte and bytes without a host form are left out; the quotes
// themselves are kept.
int ConvertReceivedText(const char* bytes, int count, char* out);

// Converts a command for the card into out, stopping at the end of text or
// once capacity - 1 bytes are written. Between quotes each character goes
// out as its GSM code; one that has none, needs the escape or whose code is
// below 0x20 is left out (quoted_field.h), so no control byte ever stands
// between quotes. *inQuotes carries the quoted state from one command to
// the next; a carriage return ends it, as it ends the card's line. Returns
// the number of bytes written.
int ConvertCommandText(const char* text, char* out, int capacity, int* inQuotes);

}  // namespace GSM
