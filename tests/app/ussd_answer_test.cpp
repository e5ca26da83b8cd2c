// SPDX-License-Identifier: GPL-2.0-or-later
// A USSD answer checked before it goes out, by the library's rule: whole
// characters of a UTF-8 locale, GSM extension characters counting two, at
// most 160, no quote or control character; sorted into what the window says.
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
        {"Grüße €", UssdAnswerCheck::Fits},
        {std::string(150, 'a') + ten, UssdAnswerCheck::Fits},
        {std::string(151, 'a') + ten, UssdAnswerCheck::TooLong},
        {std::string(158, 'a') + "€", UssdAnswerCheck::Fits},
        {std::string(159, 'a') + "€", UssdAnswerCheck::TooLong},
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
