// SPDX-License-Identifier: LGPL-2.1-or-later
// Result codes: the one way a failure travels through the library.
//
// The codes themselves are public (kite/kite_result.h). Inside the library
// a failure is thrown as a bare KtResult and caught once by the public
// function, the operation or the thread body that started the work.
#pragma once

#include <cstdint>

#include "kite/kite_result.h"

// errno (or a POSIX-threads return value) as a result code. A value that is
// already a result code (negative) passes through unchanged.
constexpr KtResult KtResultFromErrno(int e) {
    if (e > 0)
        return static_cast<KtResult>(0x80070000u | (static_cast<std::uint32_t>(e) & 0xFFFFu));
    if (e == 0) return KtErrorFail;
    return e;
}

// Raises a result code; the only exception type the library throws.
[[noreturn]] inline void KtThrow(KtResult code) {
    throw code;
}

// Raises KtResultFromErrno of the current errno.
[[noreturn]] void KtThrowErrno();

// A short English name for a result code ("KtErrorAnswerTimeout",
// "+CME ERROR: 10", ...) for messages shown to people.
const char* KtResultName(KtResult code);
