// SPDX-License-Identifier: GPL-2.0-or-later
// Host text as whole characters: cuts at character boundaries, validity,
// and GSM text through a UTF-8 and an ISO 8859-15 locale.
#include "kite/text/host_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "kite/frame/kt_string.h"
#include "kite/text/gsm_string.h"
#include "kite/text/quoted_text.h"
#include "support/locale_guard.h"

namespace {

struct CutCase {
    const char* locale;
    const char* text;
    std::size_t size;      // the field's size, terminator included
    const char* expected;  // what the field holds
};

TEST(HostText, FieldsAreCutAtCharacterBoundaries) {
    const CutCase cases[] = {
        {kUtf8Locale, "Grüße", 4, "Gr"},  // ü would need bytes 3 and 4
        {kUtf8Locale, "Grüße", 5, "Grü"},
        {kUtf8Locale, "€€€", 6, "€"},  // 3 bytes each
        {kUtf8Locale, "€€€", 7, "€€"},
        {kUtf8Locale, "€€€", 10, "€€€"},
        {kUtf8Locale, "abc", 1, ""},
        {kUtf8Locale, "ab\xC3", 3, "ab"},                // a broken sequence counts one byte
        {kLatin9Locale, "Gr\xFC\xDF\x65", 4, "Gr\xFC"},  // one byte a character
        {kLatin9Locale, "\xA4\xA4", 2, "\xA4"},
    };
    for (const CutCase& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " " + c.text + " " + std::to_string(c.size));
        LocaleGuard guard(c.locale);
        REQUIRE_LOCALE(guard, c.locale);
        char field[16];
        std::memset(field, 'x', sizeof field);
        CopyHostText(field, c.size, c.text);
        EXPECT_STREQ(field, c.expected);
    }
}

TEST(HostText, BrokenSequencesAreInvalidOnlyInAMultibyteLocale) {
    {
        LocaleGuard guard(kUtf8Locale);
        REQUIRE_LOCALE(guard, kUtf8Locale);
        EXPECT_TRUE(IsValidHostText("Grüße €"));
        EXPECT_FALSE(IsValidHostText("Gr\xFC\xDF"));  // Latin-9 bytes
        EXPECT_FALSE(IsValidHostText("\xE2\x82"));    // € without its last byte
        EXPECT_EQ(HostTextCharacters("Grüße €"), 7);
    }
    LocaleGuard guard(kLatin9Locale);
    REQUIRE_LOCALE(guard, kLatin9Locale);
    EXPECT_TRUE(IsValidHostText("Gr\xFC\xDF"));
    EXPECT_EQ(HostTextCharacters("Gr\xFC\xDF"), 4);
}

TEST(HostText, GsmTextKeepsEveryCharacterInBothLocales) {
    struct Case {
        const char* locale;
        const char* text;
        int codes;
    };
    const Case cases[] = {
        {kUtf8Locale, "Grüße €", 8},  // € is ESC and its code
        {kUtf8Locale, "Δ{ä}", 6},
        {kLatin9Locale, "Gr\xFC\xDF\x65 \xA4", 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        LocaleGuard guard(c.locale);
        REQUIRE_LOCALE(guard, c.locale);
        GsmString gsm;
        gsm.Assign(c.text);
        EXPECT_EQ(gsm.Length(), c.codes);
        KtString back;
        gsm.ToHostText(back);
        EXPECT_STREQ(back.CStr(), c.text);
        EXPECT_TRUE(HostTextFitsGsm(c.text));
    }
}

TEST(HostText, QuotedTextOnThePortInUtf8) {
    LocaleGuard guard(kUtf8Locale);
    REQUIRE_LOCALE(guard, kUtf8Locale);
    // Received: "Ä" (0x5B) and ESC 0x65 (€) become their UTF-8 forms.
    const char received[] = "+COPS: 0,0,\"\x5B\x1B\x65\"";
    char out[64];
    const int n = GSM::ConvertReceivedText(received, sizeof received - 1, out);
    EXPECT_EQ(std::string(out, n), "+COPS: 0,0,\"Ä€\"");
    // Sent: "Ä" goes back to its GSM code; the euro sign would need the
    // escape, which never stands between quotes.
    int inQuotes = 0;
    const int m = GSM::ConvertCommandText("AT+X=\"Ä€\"", out, sizeof out, &inQuotes);
    EXPECT_EQ(std::string(out, m), "AT+X=\"\x5B\"");
}

TEST(HostText, FitsGsmOnlyWithoutFoldingOrForeignCharacters) {
    LocaleGuard guard(kUtf8Locale);
    REQUIRE_LOCALE(guard, kUtf8Locale);
    EXPECT_TRUE(HostTextFitsGsm("Price: 5€ per day"));
    EXPECT_FALSE(HostTextFitsGsm("á"));  // would be folded to a
    EXPECT_FALSE(HostTextFitsGsm("日本"));
    EXPECT_FALSE(HostTextFitsGsm("\xC3"));
}

TEST(HostText, Utf16UnitsWithSurrogatePairs) {
    LocaleGuard guard(kUtf8Locale);
    REQUIRE_LOCALE(guard, kUtf8Locale);
    unsigned short units[8];
    ASSERT_EQ(HostTextToUtf16("a€\xF0\x9F\x98\x80", units, 8), 4);
    EXPECT_EQ(units[0], 0x61);
    EXPECT_EQ(units[1], 0x20AC);
    EXPECT_EQ(units[2], 0xD83D);
    EXPECT_EQ(units[3], 0xDE00);
}

}  // namespace
