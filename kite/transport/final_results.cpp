// SPDX-License-Identifier: LGPL-2.1-or-later
#include "kite/transport/final_results.h"

#include <cstring>

namespace GSM {

namespace {

enum FinalMatch {
    // The line is exactly the text.
    FinalMatchWhole,
    // The text, then a decimal number that ends the line.
    FinalMatchNumbered,
};

struct FinalResult {
    const char* text;
    FinalMatch match;
    KtResult code;                // for FinalMatchWhole
    KtResult (*numbered)(int n);  // for FinalMatchNumbered
};

// The public builders are macros; these give them an address.
KtResult CmeError(int n) {
    return KtCmeError(n);
}
KtResult CmsError(int n) {
    return KtCmsError(n);
}

// Searched in this order.
const FinalResult kFinalResults[] = {
    {"OK", FinalMatchWhole, KtSuccess, nullptr},
    {"+CME ERROR: ", FinalMatchNumbered, 0, CmeError},
    {"+CMS ERROR: ", FinalMatchNumbered, 0, CmsError},
    {"ERROR", FinalMatchWhole, KtErrorAtError, nullptr},
};

// Card error numbers fit the 16 bits that a result code has room for.
constexpr long kLargestErrorNumber = 0xFFFF;

int IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// <prefix> <n>: 1 with the code when a number ends the line; 1 with
// KtErrorUnknownDeviceError when no number follows; 0 when something
// follows the number.
int MatchNumbered(const FinalResult& entry, const char* text, int length, KtResult* code) {
    int position = static_cast<int>(std::strlen(entry.text));
    while (position < length && text[position] == ' ') ++position;
    if (position >= length || !IsDigit(text[position])) {
        *code = KtErrorUnknownDeviceError;
        return 1;
    }
    long number = 0;
    for (; position < length && IsDigit(text[position]); ++position) {
        if (number <= kLargestErrorNumber) number = number * 10 + (text[position] - '0');
    }
    if (position != length) return 0;
    *code = number <= kLargestErrorNumber ? entry.numbered(static_cast<int>(number))
                                          : KtErrorUnknownDeviceError;
    return 1;
}

}  // namespace

int MatchFinalResult(const char* text, int length, KtResult* code) {
    for (const FinalResult& entry : kFinalResults) {
        const int size = static_cast<int>(std::strlen(entry.text));
        switch (entry.match) {
            case FinalMatchWhole:
                if (length == size && std::memcmp(text, entry.text, size) == 0) {
                    *code = entry.code;
                    return 1;
                }
                break;
            case FinalMatchNumbered:
                if (length >= size && std::memcmp(text, entry.text, size) == 0 &&
                    MatchNumbered(entry, text, length, code)) {
                    return 1;
                }
                break;
        }
    }
    return 0;
}

}  // namespace GSM
