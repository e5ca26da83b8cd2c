// SPDX-License-Identifier: GPL-2.0-or-later
// What a message being written will take: the coding it needs, how many
// parts, and how many characters are left in the last part. No window code.
#pragma once

#include <string>

struct ComposeCount {
    int coding = 0;  // 0 GSM 7-bit, 2 UCS2 (as for messages)
    int units = 0;   // GSM characters (an extension character counts two) or UCS2 characters
    int parts = 1;
    int left = 160;
    bool valid = true;  // false when the text is not valid in the locale (the rest unset)
};

// Host text (the locale's character set, UTF-8 or a single-byte set) as the
// library measures it for sending (KtMeasureSmsText with the coding left to
// the library).
ComposeCount CountComposed(const std::string& hostText);

// "12 characters left, 1 part, GSM 7-bit"
std::string ComposeCountText(const ComposeCount& count);
