// SPDX-License-Identifier: LGPL-2.1-or-later
// What a number handed to "ATD" may hold. The number travels inside the
// command line, so anything that could end the command or chain another
// (";", quotes, CR, LF, ESC, Ctrl-Z, other controls, letters that are no
// dial modifier) is refused.
#pragma once

namespace GSM {

// Longest number accepted; the command must fit the engine's send buffer
// whole, or its end (the ";" that makes it a voice call) would be cut off.
constexpr int kMaxDialNumberLength = 80;

// True for a non-empty number of at most kMaxDialNumberLength characters
// made of digits, "*", "#", a "+" in first place only, and the standard
// dial string's modifiers: the DTMF letters A to D, the pause ",", "W",
// "@", "!", "T", "P", and "I", "i", "G", "g".
bool IsDialableNumber(const char* number);

}  // namespace GSM
