// SPDX-License-Identifier: GPL-2.0-or-later
// Tables line up by the columns a terminal gives each character, in UTF-8
// and in a single-byte locale alike; broken text never stops the count.
#include "tools/kitectl/display_width.h"

#include <gtest/gtest.h>

#include <string>

#include "support/locale_guard.h"
#include "tools/kitectl/value.h"

namespace {

struct WidthCase {
    const char* what;
    std::string text;
    size_t width;
};

void ExpectWidths(const std::vector<WidthCase>& cases) {
    for (const WidthCase& c : cases) {
        EXPECT_EQ(DisplayWidth(c.text), c.width) << c.what;
        EXPECT_EQ(DisplayWidth(PadToWidth(c.text, c.width + 3)), c.width + 3) << c.what;
    }
}

// "Name" and "N" columns of two rows, the first with cell text.
std::string Table(const std::string& text) {
    Value rows = Value::Array();
    rows.Push(Value::Object().Add("name", "Name", Value::Str(text)).Add("n", "N", Value::Int(1)));
    rows.Push(Value::Object().Add("name", "Name", Value::Str("abc")).Add("n", "N", Value::Int(2)));
    return rows.Human();
}

TEST(DisplayWidth, Utf8Locale) {
    LocaleGuard locale(kUtf8Locale);
    REQUIRE_LOCALE(locale, kUtf8Locale);
    ExpectWidths({
        {"ASCII", "Hello", 5},
        {"empty", "", 0},
        {"umlauts and euro", "Grüße €", 7},
        {"accented operator", "Télécom Süd", 11},
        {"wide characters", "日本", 4},
        {"combining accent", "e\u0301", 1},
        {"invalid bytes", "ab\xFF\xFE", 4},
        {"Latin-1 bytes in UTF-8", "Gr\xFC\xDF\x65", 5},
        {"sequence cut at the end", "ab\xE2\x82", 4},
        {"lone continuation byte", "\x80x", 2},
        {"zero byte", std::string("a\0b", 3), 2},
    });
    EXPECT_EQ(Table("Grüße €"),
              "Name     N\n"
              "Grüße €  1\n"
              "abc      2\n");
}

TEST(DisplayWidth, Latin9Locale) {
    LocaleGuard locale(kLatin9Locale);
    REQUIRE_LOCALE(locale, kLatin9Locale);
    ExpectWidths({
        {"ASCII", "Hello", 5},
        {"umlauts and euro", "Gr\xFC\xDF\x65 \xA4", 7},
        // UTF-8 bytes are characters of their own here, one column each.
        {"UTF-8 bytes", "Gr\xC3\xBC\xC3\x9F\x65", 7},
    });
    EXPECT_EQ(Table("Gr\xFC\xDF\x65 \xA4"),
              "Name     N\n"
              "Gr\xFC\xDF\x65 \xA4  1\n"
              "abc      2\n");
}

// The C locale is a single-byte one too: bytes are columns.
TEST(DisplayWidth, CLocaleCountsBytes) {
    LocaleGuard locale("C");
    ASSERT_TRUE(locale.Active());
    EXPECT_EQ(DisplayWidth("Grüße €"), std::string("Grüße €").size());
}

}  // namespace
