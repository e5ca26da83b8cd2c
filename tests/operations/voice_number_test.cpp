// SPDX-License-Identifier: GPL-2.0-or-later
// What a number handed to the dial command may hold.
#include <gtest/gtest.h>

#include <string>

#include "kite/operations/dial_number.h"

// The accepted characters are digits, a leading "+", "*", "#", ",", uppercase A to D, and the
// modifiers I, i, G, g, W, P, T, "!" and "@".
TEST(DialNumber, AcceptsNumbersAndServiceCodes) {
    for (const char* number :
         {"+491701234567", "01701234567", "*100#", "#31#0123", "112", "0123,456", "+*#", "5",
          // The standard dial string's modifiers.
          "12I", "12i", "12G", "12g", "W", "P", "T", "!", "@", "0123W456", "T0123P4", "12!3", "12@",
          "ABCD", "+4912A#"}) {
        EXPECT_TRUE(GSM::IsDialableNumber(number)) << number;
    }
    // A number of exactly kMaxDialNumberLength characters is still accepted.
    EXPECT_TRUE(GSM::IsDialableNumber(std::string(GSM::kMaxDialNumberLength, '1').c_str()));
}

// Semicolons, line ends, quotes, spaces, controls, bytes above 0x7f and letters outside the set
// are all refused. So is a "+" anywhere but first, since "+12+3" and "1+2" fail while "+*#"
// passes.
TEST(DialNumber, RefusesWhatCouldEndOrExtendTheCommand) {
    const char* const refused[] = {
        "",        "123;+CFUN=0", "123\r\nAT+CFUN=0",
        "12\rATH", "12\n",        "12\"",
        "+12+3",   "12a",         "ATH",
        "12 34",   "12>1",        "12;I",
        "0123;",   "12\x1a",      "12\x1b",
        "12'",     "12\\r",       "1-2",
        "12\x01",  "12\x7f",      "12\t",
        "12E",     "12Z",         "12H",
        "12\x80",  "1+2",         "W;",
    };
    for (const char* number : refused) {
        EXPECT_FALSE(GSM::IsDialableNumber(number)) << number;
    }
    EXPECT_FALSE(GSM::IsDialableNumber(nullptr));
    // One character more than the maximum is refused, and so is a null pointer.
    EXPECT_FALSE(GSM::IsDialableNumber(std::string(GSM::kMaxDialNumberLength + 1, '1').c_str()));
}
