// SPDX-License-Identifier: GPL-2.0-or-later
#include "kite/frame/kt_string.h"

#include <gtest/gtest.h>

#include <string>

TEST(KtString, NullIsEmptyNeverNull) {
    KtString s(nullptr);
    // A null pointer builds an empty string, and CStr still gives a readable "" rather than a null
    // pointer.
    EXPECT_EQ(s.Length(), 0);
    ASSERT_NE(s.CStr(), nullptr);
    EXPECT_STREQ(s.CStr(), "");
    EXPECT_TRUE(s.IsEmpty());
    // Null input to Append and to Assign changes nothing, so the string stays empty.
    s.Append(static_cast<const char*>(nullptr));
    s.Assign(static_cast<const char*>(nullptr));
    EXPECT_STREQ(s.CStr(), "");
}

TEST(KtString, SearchesAnswerMinusOne) {
    KtString s("abc");
    EXPECT_EQ(s.Find("x"), -1);
    EXPECT_EQ(s.Find("bc"), 1);
    // A null needle counts as found at index 0, while a needle that does not occur gives -1.
    EXPECT_EQ(s.Find(nullptr), 0);
    EXPECT_EQ(s.FindChar('b'), 1);
    EXPECT_EQ(s.FindChar('z'), -1);
}

TEST(KtString, TrimLeftAndRight) {
    KtString number("1200");
    number.TrimRight('0');
    EXPECT_STREQ(number.CStr(), "12");
    KtString blanks("  ab");
    blanks.TrimLeft(' ');
    EXPECT_STREQ(blanks.CStr(), "ab");
    // Trimming a string made only of the trim character leaves the empty string.
    KtString all("000");
    all.TrimRight('0');
    EXPECT_STREQ(all.CStr(), "");
}

TEST(KtString, LeftRightAndSetAt) {
    KtString s("abcdef");
    EXPECT_STREQ(s.Left(3).CStr(), "abc");
    // Left(0) yields the whole string, not an empty one, whereas Right(0) below yields the empty
    // string.
    EXPECT_STREQ(s.Left(0).CStr(), "abcdef");
    KtString t("abc");
    EXPECT_STREQ(t.Right(10).CStr(), "abc");
    EXPECT_STREQ(t.Right(2).CStr(), "bc");
    EXPECT_STREQ(t.Right(0).CStr(), "");
    // Indexes past the end or below zero are ignored, so "abc" stays as it was.
    t.SetAt(5, 'x');
    t.SetAt(-1, 'x');
    EXPECT_STREQ(t.CStr(), "abc");
    t.SetAt(1, 'X');
    EXPECT_STREQ(t.CStr(), "aXc");
}

TEST(KtString, FormatIsCutAt2048) {
    const std::string long3000(3000, 'q');
    KtString s;
    s.Format("%s", long3000.c_str());
    // Of the 3000 characters passed in, only the first 2048 are kept.
    EXPECT_EQ(s.Length(), 2048);
    s.Format(nullptr);
    EXPECT_STREQ(s.CStr(), "<Null>");
}

TEST(KtString, AppendToItselfAndCompare) {
    KtString s("ab");
    // Appending the string's own buffer still works, so "ab" doubles to "abab".
    s.Append(s.CStr());
    EXPECT_STREQ(s.CStr(), "abab");
    s.Assign(s.CStr());  // own array: unchanged
    EXPECT_STREQ(s.CStr(), "abab");
    s.Assign("Hello", 3);
    EXPECT_STREQ(s.CStr(), "Hel");
    EXPECT_EQ(s.CompareNoCase("HEL"), 0);
    EXPECT_NE(s.Compare("HEL"), 0);
    // With a count, Compare looks only at the first 3 characters, so "Help" matches "HEL".
    EXPECT_EQ(s.Compare("Help", 3), 0);
    s.ToUpper();
    EXPECT_STREQ(s.CStr(), "HEL");
    // Reserve leaves the string empty here, as the next check expects.
    s.Reserve(64);
    EXPECT_TRUE(s.IsEmpty());
    // The copy is independent: appending to it leaves s empty.
    KtString copy(s);
    copy.Append('z');
    EXPECT_STREQ(copy.CStr(), "z");
    EXPECT_STREQ(s.CStr(), "");
}
