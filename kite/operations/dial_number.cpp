#include "kite/operations/dial_number.h"

namespace GSM {

bool IsDialableNumber(const char* number) {
    if (number == nullptr || *number == '\0') return false;
    int length = 0;
    for (const char* p = number; *p != '\0'; ++p, ++length) {
        if (length >= kMaxDialNumberLength) return false;
        const char c = *p;
        const bool digit = c >= '0' && c <= '9';
        const bool leadingPlus = c == '+' && p == number;
        if (!digit && !leadingPlus && c != '*' && c != '#' && c != ',') return false;
    }
    return true;
}

}  // namespace GSM
