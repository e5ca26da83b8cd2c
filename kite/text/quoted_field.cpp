// SPDX-License-Identifier: LGPL-2.1-or-later
#include "kite/text/quoted_field.h"

#include "kite/text/gsm_charset.h"

namespace {

constexpr int kFirstPrintableCode = 0x20;

bool IsApnCharacter(char c) {
    // The test is on plain ASCII ranges, so any byte of 0x80 or above is refused as well.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '-';
}

}  // namespace

int QuotedFieldCode(int u) {
    int extension = 0;
    const int code = UnicodeToGsm(u, &extension);
    // Gives -1 for a code below 0x20 and for any character that needs the extension table, so a
    // control such as 0x08 or the escape 0x1B never gets into a quoted field.
    if (code < kFirstPrintableCode || extension) return -1;
    return code;
}

const char* FirstNonApnCharacter(const char* text) {
    if (text == nullptr) return nullptr;
    for (const char* p = text; *p != '\0'; ++p) {
        if (!IsApnCharacter(*p)) return p;
    }
    return nullptr;
}
