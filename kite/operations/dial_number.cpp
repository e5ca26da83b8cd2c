// SPDX-License-Identifier: LGPL-2.1-or-later
#include "kite/operations/dial_number.h"

#include <cstring>

namespace GSM {

namespace {

// Besides digits: "*" and "#", the DTMF letters A to D, the pause ",", the
// modifiers W (wait for dial tone), @ (wait for quiet answer), ! (hook
// flash), T and P (tone and pulse), and I, i, G, g (caller-ID restriction
// and closed user group for this call).
constexpr char kDialCharacters[] = "*#ABCD,W@!TPIiGg";

}  // namespace

bool IsDialableNumber(const char* number) {
    if (number == nullptr || *number == '\0') return false;
    int length = 0;
    for (const char* p = number; *p != '\0'; ++p, ++length) {
        if (length >= kMaxDialNumberLength) return false;
        const char c = *p;
        const bool digit = c >= '0' && c <= '9';
        const bool leadingPlus = c == '+' && p == number;
        if (!digit && !leadingPlus && std::strchr(kDialCharacters, c) == nullptr) return false;
    }
    return true;
}

}  // namespace GSM
