// SPDX-License-Identifier: GPL-2.0-or-later
// A USSD answer checked before it goes out, so that a person learns what is
// wrong with it instead of a bare refusal. The rule is the library's
// (KtCheckUssdAnswerText); this sorts its findings into what the window
// says. No window code.
#pragma once

#include <string>

enum class UssdAnswerCheck {
    Fits,
    NotGsm,     // a character without a GSM form, or text not valid in the locale
    TooLong,    // more than 160 GSM characters
    Forbidden,  // a double quote or a control character, which would end the command
};

UssdAnswerCheck CheckUssdAnswerText(const std::string& hostText);
