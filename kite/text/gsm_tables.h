// SPDX-License-Identifier: LGPL-2.1-or-later
// The five fixed tables between the GSM 7-bit default alphabet (3GPP TS
// 23.038) and Unicode. Each lookup is a bounds check and an array read (or a
// switch over the few extension characters); -1 means "no entry".
#pragma once

namespace GSM {

constexpr int kEscape = 0x1B;

// Basic code 0..127 -> Unicode.
int GsmCodeToUnicode(int code);
// Extension code (the code after ESC) -> Unicode.
int GsmExtensionToUnicode(int code);
// U+0000..U+00FF -> basic code; letters the alphabet lacks fold to a near one.
int LatinToGsm(int unicode);
// U+0380..U+03D7 -> basic code; letters without their own code fold to the
// Latin capital that looks like them.
int GreekToGsm(int unicode);
// Unicode -> extension code.
int UnicodeToGsmExtension(int unicode);

}  // namespace GSM
