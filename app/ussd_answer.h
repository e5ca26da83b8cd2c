// SPDX-License-Identifier: GPL-2.0-or-later
// A USSD answer checked before it goes out, so that a person learns what is
// wrong with it instead of a bare refusal: the network takes up to 160 GSM
// characters (an extension character counts two), counted a whole
// character of the locale at a time. No window code.
#pragma once

#include <string>

enum class UssdAnswerCheck {
    Fits,
    NotGsm,   // a character without a GSM form, or text not valid in the locale
    TooLong,  // more than 160 GSM characters
};

UssdAnswerCheck CheckUssdAnswerText(const std::string& hostText);
