// SPDX-License-Identifier: GPL-2.0-or-later
#include "kite/text/gsm_string.h"

#include <gtest/gtest.h>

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
