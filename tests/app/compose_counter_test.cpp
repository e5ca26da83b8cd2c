// SPDX-License-Identifier: GPL-2.0-or-later
// The compose box's counter: coding, parts and characters left, in a
// single-byte and in a UTF-8 locale.
#include "app/compose_counter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "kite/sms/long_message.h"
#include "support/locale_guard.h"

namespace {

TEST(ComposeCounter, CodingPartsAndCharactersLeft) {
    LocaleGuard guard(kLatin9Locale);
    if (!guard.Active()) {
        if (std::getenv("CI") != nullptr) FAIL() << "locale " << kLatin9Locale << " is missing";
        GTEST_SKIP() << "locale " << kLatin9Locale << " is not installed";
    }
    struct Row {
        std::string text;
        int coding, units, parts, left;
    };
    const Row rows[] = {
        {"", 0, 0, 1, 160},
        {"Hello", 0, 5, 1, 155},
        {std::string(160, 'a'), 0, 160, 1, 0},
        {std::string(161, 'a'), 0, 161, 2, 145},
        {std::string(306, 'a'), 0, 306, 2, 0},
        {std::string(307, 'a'), 0, 307, 3, 152},
        {"a[b]", 0, 6, 1, 154},  // extension characters count two
        {"\xa4", 0, 2, 1, 158},  // the euro sign: an extension character
        {"\xbd", 2, 1, 1, 69},   // a character without a GSM form: UCS2
        {std::string(70, 'x') + "\xbd", 2, 71, 2, 63},
    };
    for (const Row& row : rows) {
        const ComposeCount count = CountComposed(row.text);
        EXPECT_EQ(count.coding, row.coding) << row.text;
        EXPECT_EQ(count.units, row.units) << row.text;
        EXPECT_EQ(count.parts, row.parts) << row.text;
        EXPECT_EQ(count.left, row.left) << row.text;
    }
}

std::string Repeat(const std::string& piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += piece;
    return text;
}

// In UTF-8 a character takes up to four bytes; the counter counts
// characters, and cuts parts where the library does.
TEST(ComposeCounter, Utf8TextCountsCharactersNotBytes) {
    LocaleGuard guard(kUtf8Locale);
    REQUIRE_LOCALE(guard, kUtf8Locale);
    struct Row {
        std::string text;
        int coding, units, parts, left;
    };
    const std::string a = "a";
    const Row rows[] = {
        {"Hello", 0, 5, 1, 155},
        {"Grüße €", 0, 8, 1, 152},  // ü and ß are GSM letters, € an extension
        {Repeat(a, 158) + "€", 0, 160, 1, 0},
        {Repeat(a, 159) + "€", 0, 161, 2, 145},
        // The 153rd place of the first part would be the euro sign's escape.
        {Repeat(a, 152) + "€" + Repeat("b", 8), 0, 162, 2, 143},
        {Repeat(a, 459), 0, 459, 3, 0},
        {Repeat(a, 460), 0, 460, 4, 152},
        {Repeat("ж", 70), 2, 70, 1, 0},
        {Repeat("ж", 71), 2, 71, 2, 63},
        {Repeat("ж", 134), 2, 134, 2, 0},
        {Repeat("ж", 135), 2, 135, 3, 66},
        {"Grüße € ж", 2, 9, 1, 61},
        // Beyond the basic plane: a surrogate pair, never split.
        {Repeat("\U0001F600", 35), 2, 70, 1, 0},
        {Repeat(a, 66) + "\U0001F600" + Repeat(a, 3), 2, 71, 2, 62},
    };
    for (const Row& row : rows) {
        const ComposeCount count = CountComposed(row.text);
        EXPECT_TRUE(count.valid) << row.text;
        EXPECT_EQ(count.coding, row.coding) << row.text;
        EXPECT_EQ(count.units, row.units) << row.text;
        EXPECT_EQ(count.parts, row.parts) << row.text;
        EXPECT_EQ(count.left, row.left) << row.text;
        // The library's own choice and cut agree.
        EXPECT_EQ(count.coding, ChooseSmsCoding(row.text.c_str(), KtSmsCodingAuto)) << row.text;
        EXPECT_EQ(static_cast<size_t>(count.parts),
                  SplitLongText(row.text.c_str(), count.coding).size())
            << row.text;
    }
    // Latin-1 bytes are no UTF-8.
    EXPECT_FALSE(CountComposed("Gr\xFC\xDF").valid);
}

TEST(ComposeCounter, ReadsAsPeopleSayIt) {
    ComposeCount count;
    count.left = 1;
    EXPECT_EQ(ComposeCountText(count), "1 character left, 1 part, GSM 7-bit");
    count.left = 12;
    count.parts = 2;
    count.coding = 2;
    EXPECT_EQ(ComposeCountText(count), "12 characters left, 2 parts, UCS2");
}

}  // namespace
