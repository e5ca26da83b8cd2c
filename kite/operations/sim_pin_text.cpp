// SPDX-License-Identifier: LGPL-2.1-or-later
#include "kite/operations/sim_pin_text.h"

#include "kite/frame/result.h"

namespace GSM {

namespace {

// Counts characters up to the terminator and fails at the first non-digit or at a character past
// maxDigits; the count must then reach minDigits. With 4 to 8, "1234" passes, "123" fails on its
// count and "123456789" fails at its ninth character.
bool IsDigitText(const char* text, int minDigits, int maxDigits) {
    if (text == nullptr) return false;
    int count = 0;
    for (; text[count] != '\0'; ++count) {
        if (count >= maxDigits || text[count] < '0' || text[count] > '9') return false;
    }
    return count >= minDigits;
}

}  // namespace

bool IsValidPin(const char* text) {
    return IsDigitText(text, kPinMinDigits, kPinMaxDigits);
}

bool IsValidPuk(const char* text) {
    return IsDigitText(text, kPukDigits, kPukDigits);
}

void RequirePin(const char* text) {
    if (!IsValidPin(text)) KtThrow(KtErrorInvalidArgument);
}

void RequirePuk(const char* text) {
    if (!IsValidPuk(text)) KtThrow(KtErrorInvalidArgument);
}

}  // namespace GSM
