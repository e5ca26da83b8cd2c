// SPDX-License-Identifier: GPL-2.0-or-later
// A USSD answer checked before it goes out, by the library's rule: whole
// characters of a UTF-8 locale, at most 160, no quote or control character,
// none whose GSM code the card would act on; sorted into what the window
// says.
#include "app/ussd_answer.h"

#include <gtest/gtest.h>

#include <string>

#include "support/locale_guard.h"

namespace {

TEST(UssdAnswer, CountsGsmCharactersNotBytes) {
    LocaleGuard guard(kUtf8Locale);
    REQUIRE_LOCALE(guard, kUtf8Locale);
    const std::string ten = "üüüüüüüüüü";  // twenty bytes
    struct Row {
        std::string text;
        UssdAnswerCheck check;
    };
    const Row rows[] = {
        {"1", UssdAnswerCheck::Fits},
        {"Grüne Äpfel", UssdAnswerCheck::Fits},
        {std::string(150, 'a') + ten, UssdAnswerCheck::Fits},
        {std::string(151, 'a') + ten, UssdAnswerCheck::TooLong},
        // GSM codes a card acts on between quotes: "ß" is 0x1E, "ò" 0x08
        // (a backspace), the euro sign needs the escape.
        {"Grüße", UssdAnswerCheck::NotGsm},
        {"ò;+CFUN=0;D", UssdAnswerCheck::NotGsm},
        {std::string(10, 'a') + "€", UssdAnswerCheck::NotGsm},
        {"Да", UssdAnswerCheck::NotGsm},
        {"Gr\xFC\xDF", UssdAnswerCheck::NotGsm},  // Latin-1 bytes, no UTF-8
        // Where the window once let through what the library refuses: a
        // quote or a control character would end the command early.
        {"say \"hi\"", UssdAnswerCheck::Forbidden},
        {"1\t2", UssdAnswerCheck::Forbidden},
        {"1\n2", UssdAnswerCheck::Forbidden},
        {"\x1b", UssdAnswerCheck::Forbidden},
        {"o'neil", UssdAnswerCheck::Fits},
    };
    for (const Row& row : rows) EXPECT_EQ(CheckUssdAnswerText(row.text), row.check) << row.text;
}

}  // namespace
