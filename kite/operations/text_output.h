// SPDX-License-Identifier: LGPL-2.1-or-later
// Text handed to the caller's buffer: at most size - 1 characters, always
// terminated (size is at least 1), cut at a character boundary.
#pragma once

#include <cstring>

#include "kite/frame/kt_string.h"
#include "kite/text/host_text.h"

namespace GSM {

// A character is never cut in two: a buffer too small for the next one ends
// before it.
inline void CopyToBuffer(const KtString& text, char* buffer, unsigned size) {
    CopyHostText(buffer, size, text.CStr());
}

}  // namespace GSM
