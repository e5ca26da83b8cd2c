// The compose box's counter: coding, parts and characters left.
#include "app/compose_counter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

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
