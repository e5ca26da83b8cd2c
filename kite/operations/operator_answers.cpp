#include "kite/operations/operator_answers.h"

#include <climits>

#include "kite/frame/result.h"

namespace GSM {

int DecimalFromText(const char* text) {
    long long number = 0;
    for (const char* p = text; *p >= '0' && *p <= '9'; ++p) {
        number = number * 10 + (*p - '0');
        if (number > INT_MAX) KtThrow(KtErrorUnexpectedAnswer);
    }
    return static_cast<int>(number);
}

}  // namespace GSM
