// SPDX-License-Identifier: GPL-2.0-or-later
// The words for what the library's text checks (KtCheck...Text) found
// wrong, shared by the window and kitectl so that both say the same.
#pragma once

#include <string>

// "holds a comma", "is longer than 100 characters", ...: what follows "the
// password " or "the answer "; "" for KtTextFits. maxLength is the field's
// length, named for KtTextTooLong.
std::string TextProblemWords(int problem, int maxLength);
