// What a number handed to "ATD" may hold. The number travels inside the
// command line, so anything that could end the command or chain another
// (";", quotes, CR, LF, letters the card reads as commands) is refused.
#pragma once

namespace GSM {

// Longest number accepted; the command must fit the engine's send buffer
// whole, or its end (the ";" that makes it a voice call) would be cut off.
constexpr int kMaxDialNumberLength = 80;

// True for a non-empty number of at most kMaxDialNumberLength characters
// made of digits, "*", "#", the pause "," and a "+" in first place only.
bool IsDialableNumber(const char* number);

}  // namespace GSM
