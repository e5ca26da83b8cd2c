// SPDX-License-Identifier: GPL-2.0-or-later
// Result codes as people read them: hexadecimal and words.
#pragma once

#include <string>

#include "kite/frame/result.h"

// "0x84010010 (card error (+CME ERROR) 16)", "0x80070002 (system error: No
// such file or directory)", "0x84000002 (KtErrorAnswerTimeout)".
std::string ResultText(KtResult code);
// Just "0x84010010".
std::string ResultHex(KtResult code);
