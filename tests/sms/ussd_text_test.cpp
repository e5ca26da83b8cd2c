// SPDX-License-Identifier: GPL-2.0-or-later
// The network's USSD text decoded by its coding scheme, and the checks on
// what a user may send.
#include "kite/sms/ussd_text.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <string>

#include "kite/kite_types.h"
#include "kite/sms/ussd_operations.h"
#include "support/locale_guard.h"

namespace {

struct DecodeCase {
    const char* name;
    const char* text;  // as the card sent it, after the line engine
    int dcs;
    int coding;
    const char* expected;  // ISO 8859-15 host text
};

void PrintTo(const DecodeCase& c, std::ostream* os) {
    *os << c.name;
}

class UssdDecodeCases : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(UssdDecodeCases, DecodesAsFarAsTheTextIsSound) {
    LocaleGuard guard(kLatin9Locale);
    if (!guard.Active()) {
        if (std::getenv("CI") != nullptr) FAIL() << "locale " << kLatin9Locale << " is missing";
        GTEST_SKIP() << "locale " << kLatin9Locale << " is not installed";
    }
    const DecodeCase& c = GetParam();
    char out[KtUssdMaxText + 1];
    EXPECT_EQ(GSM::DecodeUssdText(c.text, c.dcs, out, sizeof out), c.coding);
    EXPECT_EQ(std::string(out), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, UssdDecodeCases,
    ::testing::Values(
        DecodeCase{"plain text", "Your balance is 12.34 EUR.", 15, 0, "Your balance is 12.34 EUR."},
        DecodeCase{"packed seven-bit", "C8329BFD06", 15, 0, "Hello"},
        DecodeCase{"packed, carriage-return padding dropped", "31D98C56B3DD1A", 15, 0, "1234567"},
        DecodeCase{"packed, zero padding dropped", "31D98C56B3DD00", 15, 0, "1234567"},
        DecodeCase{"packed, eight septets in seven octets", "31D98C56B3DD70", 15, 0, "12345678"},
        DecodeCase{"packed under the general group", "C8329BFD06", 0x40, 0, "Hello"},
        DecodeCase{"UCS2 with language", "0047007200FC00DF006520AC", 0x11, 2,
                   "Gr\xfc\xdf"
                   "e\xa4"},
        DecodeCase{"UCS2 under the general group", "00480069", 72, 2, "Hi"},
        DecodeCase{"UCS2, odd last digits dropped", "004800690", 72, 2, "Hi"},
        DecodeCase{"UCS2 without a host form left out", "0048263A0069", 72, 2, "Hi"},
        DecodeCase{"eight-bit data", "48690069", 0x44, 1, "Hii"},
        DecodeCase{"eight-bit under group F", "486900", 0xF4, 1, "Hi"},
        // Octets are Latin-1 characters in the locale's form: the currency
        // sign has none in ISO 8859-15.
        DecodeCase{"eight-bit through the locale", "48E9A49B", 0x44, 1, "H\xe9\x9b"},
        DecodeCase{"UCS2 scheme but text came", "Hello there", 72, 2, "Hello there"},
        DecodeCase{"seven-bit of odd length stays text", "12345", 15, 0, "12345"},
        DecodeCase{"no scheme keeps the text", "C8329BFD06", -1, 0, "C8329BFD06"},
        DecodeCase{"reserved scheme counts as seven-bit", "C8329BFD06", 0xA0, 0, "Hello"},
        DecodeCase{"scheme beyond an octet counts as seven-bit", "C8329BFD06", 4096, 0, "Hello"},
        DecodeCase{"empty", "", 15, 0, ""}),
    [](const ::testing::TestParamInfo<DecodeCase>& info) {
        std::string name;
        for (const char* p = info.param.name; *p != '\0'; ++p) {
            if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
        }
        return name;
    });

TEST(UssdDecode, LongTextIsCutToTheBufferAndTerminated) {
    const std::string hex(2000, '4');  // 1000 octets of 0x44
    char out[16];
    EXPECT_EQ(GSM::DecodeUssdText(hex.c_str(), 0x44, out, sizeof out), 1);
    EXPECT_EQ(std::string(out), std::string(15, 'D'));
    const std::string packed(2000, 'A');
    char big[KtUssdMaxText + 1];
    GSM::DecodeUssdText(packed.c_str(), 15, big, sizeof big);
    EXPECT_LE(std::string(big).size(), static_cast<size_t>(KtUssdMaxText));
    const std::string text(1000, 'x');
    GSM::DecodeUssdText(text.c_str(), 15, out, sizeof out);
    EXPECT_EQ(std::string(out), std::string(15, 'x'));
}

// In UTF-8 an octet above 0x7F becomes its two-byte character, never a
// broken sequence a terminal might read as a control; a character that
// does not fit whole is not cut.
TEST(UssdDecode, EightBitOctetsTakeTheLocalesForm) {
    LocaleGuard guard(kUtf8Locale);
    REQUIRE_LOCALE(guard, kUtf8Locale);
    const struct {
        const char* hex;
        int capacity;
        std::string expected;
    } rows[] = {
        {"48E9", 16, "H\xc3\xa9"},
        {"9B3285", 16,
         "\xc2\x9b"
         "2\xc2\x85"},
        {"41E9", 3, "A"},
        {"41E9", 4, "A\xc3\xa9"},
    };
    for (const auto& row : rows) {
        char out[16];
        EXPECT_EQ(GSM::DecodeUssdText(row.hex, 0x44, out, row.capacity), SmsCoding8bit);
        EXPECT_EQ(std::string(out), row.expected) << row.hex;
    }
}

// A UCS2 reply in UTF-8: each character in its several bytes, never left
// out for having no single-byte form, never cut.
TEST(UssdDecode, Ucs2CharactersTakeTheLocalesForm) {
    LocaleGuard guard(kUtf8Locale);
    REQUIRE_LOCALE(guard, kUtf8Locale);
    const struct {
        const char* hex;
        int capacity;
        std::string expected;
    } rows[] = {
        {"0047007200FC00DF006520AC", 32, "Grüße€"},
        {"0414043000210020263A", 32, "Да! ☺"},
        {"0041D83DDE00", 32, "A"},  // a surrogate pair is left out
        {"004120AC", 4, "A"},       // the euro sign's three bytes do not fit
        {"004120AC", 5, "A€"},
    };
    for (const auto& row : rows) {
        char out[32];
        EXPECT_EQ(GSM::DecodeUssdText(row.hex, 72, out, row.capacity), SmsCodingUcs2);
        EXPECT_EQ(std::string(out), row.expected) << row.hex;
    }
}

TEST(UssdDecode, NullAndTinyBuffersAreSafe) {
    char out[1] = {'z'};
    GSM::DecodeUssdText("C8329BFD06", 15, out, 1);
    EXPECT_EQ(out[0], '\0');
    EXPECT_EQ(GSM::DecodeUssdText("x", 15, nullptr, 10), 0);
    char buffer[4] = {'z'};
    GSM::DecodeUssdText(nullptr, 15, buffer, sizeof buffer);
    EXPECT_EQ(buffer[0], '\0');
}

KtResult CodeResult(const char* code) {
    try {
        GSM::CheckUssdCode(code);
        return KtSuccess;
    } catch (KtResult r) {
        return r;
    }
}

KtResult AnswerResult(const char* text) {
    try {
        GSM::CheckUssdAnswer(text);
        return KtSuccess;
    } catch (KtResult r) {
        return r;
    }
}

TEST(UssdChecks, CodesAreDigitsStarsAndHashesOnly) {
    for (const char* good : {"*100#", "#123#", "*135*1*2#", "0"}) {
        EXPECT_EQ(CodeResult(good), KtSuccess) << good;
    }
    for (const char* bad : {"", "*100#\r", "*100#\"", "*10 0#", "*100#;", "ATH", "+100"}) {
        EXPECT_EQ(CodeResult(bad), KtErrorInvalidArgument) << bad;
    }
    EXPECT_EQ(CodeResult(nullptr), KtErrorInvalidArgument);
    EXPECT_EQ(CodeResult(std::string(160, '1').c_str()), KtSuccess);
    EXPECT_EQ(CodeResult(std::string(161, '1').c_str()), KtErrorInvalidArgument);
}

TEST(UssdChecks, AnswersAreUpTo160GsmCharacters) {
    EXPECT_EQ(AnswerResult("1"), KtSuccess);
    EXPECT_EQ(AnswerResult("Yes, book it!"), KtSuccess);
    EXPECT_EQ(AnswerResult(std::string(160, 'a').c_str()), KtSuccess);
    EXPECT_EQ(AnswerResult(std::string(161, 'a').c_str()), KtErrorInvalidArgument);
    // An extension character would need the escape between quotes; "@" and
    // "_" have the codes 0x00 and 0x11.
    for (const char* bad : {"", "say \"hi\"", "1\r", "1\n2", "1\x1A", "\x1b", "[", "a@b", "a_b"}) {
        EXPECT_EQ(AnswerResult(bad), KtErrorInvalidArgument) << bad;
    }
    EXPECT_EQ(AnswerResult(nullptr), KtErrorInvalidArgument);
}

TEST(UssdChecks, AnUtf8AnswerCountsWholeCharacters) {
    LocaleGuard guard(kUtf8Locale);
    REQUIRE_LOCALE(guard, kUtf8Locale);
    struct Case {
        std::string text;
        KtResult result;
    };
    const Case cases[] = {
        {"Grüne Äpfel", KtSuccess},
        // Two bytes a letter, one GSM character each.
        {std::string(150, 'a') + "üüüüüüüüüü", KtSuccess},
        {std::string(151, 'a') + "üüüüüüüüüü", KtErrorInvalidArgument},
        // GSM codes a card acts on: "ß" is 0x1E, "ò" 0x08 (a backspace), the
        // euro sign needs the escape.
        {"Grüße", KtErrorInvalidArgument},
        {"ò;+CFUN=0;D", KtErrorInvalidArgument},
        {"5 €", KtErrorInvalidArgument},
        {"Да", KtErrorInvalidArgument},          // no GSM form
        {"Gr\xFC\xDF", KtErrorInvalidArgument},  // Latin-1 bytes, broken UTF-8
        // Typographic quotes have no GSM form; they never become the
        // command line's quote.
        {"say \u201Chi\u201D", KtErrorInvalidArgument},
    };
    for (const Case& c : cases) EXPECT_EQ(AnswerResult(c.text.c_str()), c.result) << c.text;
}

}  // namespace
