// SPDX-License-Identifier: LGPL-2.1-or-later
// The final results that end a command: "OK", "ERROR" and the numbered
// "+CME ERROR: " and "+CMS ERROR: " reports.
#pragma once

#include "kite/frame/result.h"

namespace GSM {

// 1 when the line is a final result, with its code (0 for "OK") in *code;
// 0 when it is not.
int MatchFinalResult(const char* text, int length, KtResult* code);

}  // namespace GSM
