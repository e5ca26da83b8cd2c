// SPDX-License-Identifier: LGPL-2.1-or-later
#include "kite/operations/operator_answers.h"

#include <climits>

#include "kite/frame/result.h"

namespace GSM {

int DecimalFromText(const char* text) {
    long long number = 0;
    // The loop stops at the first non-digit. A long long holds number*10+9 for any number up to
    // INT_MAX, so "2147483648" throws before the cast can overflow.
    for (const char* p = text; *p >= '0' && *p <= '9'; ++p) {
        number = number * 10 + (*p - '0');
        if (number > INT_MAX) KtThrow(KtErrorUnexpectedAnswer);
    }
    return static_cast<int>(number);
}

void RequireOperatorDigits(const KtString& digits) {
    const int length = digits.Length();
    // Leading zeros count toward the 7, so "00101" passes and "26201a" fails in the loop.
    if (length == 0 || length > 7) KtThrow(KtErrorUnexpectedAnswer);
    for (const char* p = digits.CStr(); *p != '\0'; ++p) {
        if (*p < '0' || *p > '9') KtThrow(KtErrorUnexpectedAnswer);
    }
}

}  // namespace GSM
