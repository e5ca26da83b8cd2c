// SPDX-License-Identifier: GPL-2.0-or-later
#include "kite/text/gsm_string.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "kite/frame/kt_string.h"
#include "kite/text/quoted_string.h"
#include "support/installed_dependency.h"
#include "support/locale_guard.h"

namespace {

std::string Codes(const GsmString& s) {
    return std::string(s.Data() ? s.Data() : "", s.Length());
}

std::string HostText(const GsmString& s) {
    KtString out("stale");
    s.ToHostText(out);
    return out.CStr();
}

TEST(GsmString, ExtensionCharactersTakeTwoCodes) {
    GsmString s;
    s.Assign("a{b");
    EXPECT_EQ(Codes(s), std::string("\x61\x1B\x28\x62", 4));
    EXPECT_EQ(HostText(s), "a{b");
}

TEST(GsmString, CharactersWithoutFormAreLeftOut) {
    LocaleGuard guard(kLatin9Locale);
    REQUIRE_LOCALE(guard, kLatin9Locale);
    GsmString s;
    s.Assign("x\xA2y\xA4@");  // x ¢ y € @
    EXPECT_EQ(Codes(s), std::string("xy\x1B\x65\0", 5));
    EXPECT_EQ(s.Length(), 5);
    EXPECT_EQ(HostText(s), "xy\xA4@");
}

TEST(GsmString, EmptyTextLeavesNoArray) {
    GsmString s;
    s.Assign("abc");
    s.Assign("`");  // no GSM form
    EXPECT_EQ(s.Data(), nullptr);
    EXPECT_EQ(s.Length(), 0);
    s.Assign(nullptr);
    EXPECT_EQ(s.Length(), 0);
    EXPECT_EQ(HostText(s), "");
}

TEST(GsmString, AppendCountsAndLimits) {
    GsmString s;
    s.Append("ab", 0);  // up to the terminator
    s.Append("cdef", 2);
    s.Append(nullptr, 3);
    s.Append("zz", -1);
    s.AppendCode('\0');  // the commercial at
    EXPECT_EQ(Codes(s), std::string("abcd\0", 5));
    EXPECT_EQ(HostText(s), "abcd@");
    s.Clear();
    EXPECT_EQ(s.Data(), nullptr);
    EXPECT_EQ(s.Length(), 0);
}

TEST(GsmString, EscapeAppliesToTheNextCodeOnly) {
    struct Row {
        std::string codes;
        std::string host;
    } rows[] = {
        {std::string("\x1B\x41", 2), ""},        // no extension entry for 0x41
        {std::string("\x1B\x28\x28", 3), "{("},  // escape is not sticky
        {std::string("a\x1B", 2), "a"},          // a trailing escape gives nothing
        {std::string("\xC1", 1), "A"},           // only the low 7 bits count
    };
    for (const Row& row : rows) {
        GsmString s;
        s.Append(row.codes.data(), static_cast<int>(row.codes.size()));
        EXPECT_EQ(HostText(s), row.host);
    }
}

// Codes to host text cut at a number of characters, whatever bytes each
// takes in the locale: ESC pairs count once, codes without a host form not
// at all, and the capacity never splits a character.
struct CodesCase {
    const char* locale;
    std::string codes;
    int maxCharacters;
    int capacity;
    std::string text;
};

TEST(GsmCodesToHostText, StopsAtCharactersOrCapacityInEachLocale) {
    const std::string euroAt("\x1B\x65\x00", 3);  // € @
    const CodesCase cases[] = {
        {"C", "abc", 2, 10, "ab"},
        {"C", "abc", 5, 3, "ab"},
        {"C",
         "a\x1B\x28"
         "b",
         2, 10, "a{"},
        {"C", euroAt + "x", 2, 10, "@x"},  // no € in ASCII: left out, not counted
        {kLatin9Locale, euroAt + "x", 2, 10, "\xA4@"},
        {kLatin9Locale, "\x1B", 3, 10, ""},
        {kUtf8Locale, euroAt + "x", 2, 10, "\xE2\x82\xAC@"},
        {kUtf8Locale, euroAt + "x", 3, 5, "\xE2\x82\xAC@"},
        {kUtf8Locale, euroAt, 2, 3, ""},  // € needs three bytes and the terminator
    };
    for (const CodesCase& c : cases) {
        LocaleGuard guard(c.locale);
        REQUIRE_LOCALE(guard, c.locale);
        char out[32];
        std::memset(out, 'z', sizeof out);
        const int n = GsmCodesToHostText(c.codes.data(), static_cast<int>(c.codes.size()),
                                         c.maxCharacters, out, c.capacity);
        EXPECT_EQ(std::string(out), c.text) << c.locale << " " << c.maxCharacters;
        EXPECT_EQ(n, static_cast<int>(c.text.size())) << c.locale;
    }
}

TEST(QuotedString, PlainEncodingStoresTextUnchanged) {
    KtString target("old");
    QuotedString field(target, 1);
    EXPECT_EQ(field.GetEncoding(), QuotedString::EncodingPlain);
    EXPECT_EQ(field.IsOptional(), 1);
    field.Assign("SMSC\"rest", 4);
    EXPECT_STREQ(target.CStr(), "SMSC");
    field.SetMissing();
    EXPECT_STREQ(target.CStr(), "");
    field.Assign("x", 0);
    EXPECT_STREQ(target.CStr(), "");
}

}  // namespace
