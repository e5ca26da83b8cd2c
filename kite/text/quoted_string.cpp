// SPDX-License-Identifier: LGPL-2.1-or-later
#include "kite/text/quoted_string.h"

#include "kite/frame/kt_string.h"

QuotedString::QuotedString(KtString& destination, int optional, int encoding)
    : destination_(destination), optional_(optional), encoding_(encoding) {}

void QuotedString::Assign(const char* text, int length) const {
    if (text == nullptr || length <= 0) {
        destination_.Clear();
        return;
    }
    // KtString::Assign treats 0 as "whole text", so a non-empty length is
    // always passed through as it is.
    destination_.Assign(text, length);
}

void QuotedString::SetMissing() const {
    destination_.Clear();
}
