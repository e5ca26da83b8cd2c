// SPDX-License-Identifier: GPL-2.0-or-later
// The library's checks of the texts a program hands it and its measure of a
// message, through the public functions every front end calls: one table a
// rule, with the characters where front ends once had rules of their own
// (apostrophe, quote, control characters, non-ASCII, the lengths at the
// limits).
#include <gtest/gtest.h>

#include <string>

#include "kite/kite.h"
#include "support/locale_guard.h"

namespace {

// One checked text: a name for the failure message, the text itself, and the problem code
// expected.
struct CheckRow {
    std::string name;
    const char* text;  // null: the null text
    int problem;
};

// Repeats piece times. With a multibyte piece such as "ü", the byte length is times the piece's
// bytes, while the place count can be smaller.
std::string Text(const std::string& piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += piece;
    return text;
}

// Texts on both sides of the 100-character limit of credentials and APNs and the 160 limit of
// USSD.
const std::string k100 = Text("x", 100);
const std::string k101 = Text("x", 101);
const std::string k160 = Text("1", 160);
const std::string k161 = Text("1", 161);

// Null and empty pass. Each forbidden character has its own code, and in "a,b;" the comma, met
// first, decides.
TEST(TextChecks, Credentials) {
    const CheckRow rows[] = {
        {"null", nullptr, KtTextFits},
        {"empty", "", KtTextFits},
        {"plain", "t-mobile", KtTextFits},
        {"blank and signs", "p@ss w0rd!", KtTextFits},
        {"all other signs", "~!#$%&()*+-./:<=>?@[\\]^_`{|}", KtTextFits},
        {"100", k100.c_str(), KtTextFits},
        {"101", k101.c_str(), KtTextTooLong},
        {"apostrophe", "o'neil", KtTextApostrophe},
        {"comma", "a,b", KtTextComma},
        {"semicolon", "p;+CFUN=0", KtTextSemicolon},
        {"quote", "say\"hi", KtTextQuote},
        {"carriage return", "a\rb", KtTextLineBreak},
        {"line feed", "a\nb", KtTextLineBreak},
        {"tab", "a\tb", KtTextControl},
        {"escape", "a\x1b[2J", KtTextControl},
        {"ctrl-z", "a\x1a", KtTextControl},
        {"delete", "a\x7f", KtTextControl},
        {"non-ASCII", "caf\xc3\xa9", KtTextNotAscii},
        {"first found", "a,b;", KtTextComma},
    };
    for (const CheckRow& row : rows) {
        EXPECT_EQ(KtCheckCredentialText(row.text), row.problem) << row.name;
    }
}

// Only letters, digits, '.' and '-' pass. A quote, line break, control character or non-ASCII byte
// still gives its own code, not KtTextNotApnCharacter.
TEST(TextChecks, Apn) {
    const CheckRow rows[] = {
        {"null", nullptr, KtTextFits},
        {"empty", "", KtTextFits},
        {"plain", "internet", KtTextFits},
        {"dotted", "web.provider-1.example", KtTextFits},
        {"upper case and digits", "WAP.T-Mobile.DE2", KtTextFits},
        // The labels of a domain name: letters, digits, '.' and '-'.
        {"apostrophe", "o'neil", KtTextNotApnCharacter},
        {"comma", "a,b", KtTextNotApnCharacter},
        {"semicolon", "a;b", KtTextNotApnCharacter},
        {"blank", "my apn", KtTextNotApnCharacter},
        // GSM codes 0x00 and 0x11 and two escape pairs on the command line.
        {"signs with control codes", "x@y_z^{", KtTextNotApnCharacter},
        {"100", k100.c_str(), KtTextFits},
        {"101", k101.c_str(), KtTextTooLong},
        {"quote", "a\"b", KtTextQuote},
        {"breakout", "\";+CFUN=0;\"", KtTextQuote},
        {"line feed", "a\nb", KtTextLineBreak},
        {"tab", "a\tb", KtTextControl},
        {"delete", "a\x7f", KtTextControl},
        {"non-ASCII", "caf\xc3\xa9", KtTextNotAscii},
    };
    for (const CheckRow& row : rows) EXPECT_EQ(KtCheckApnText(row.text), row.problem) << row.name;
}

// Only digits, '*' and '#' are dialable. Unlike the other checks, null and empty give KtTextEmpty.
TEST(TextChecks, UssdCodes) {
    const CheckRow rows[] = {
        {"balance", "*100#", KtTextFits},
        {"hash first", "#123#", KtTextFits},
        {"menu path", "*135*1*2#", KtTextFits},
        {"one digit", "0", KtTextFits},
        {"160", k160.c_str(), KtTextFits},
        {"161", k161.c_str(), KtTextTooLong},
        {"null", nullptr, KtTextEmpty},
        {"empty", "", KtTextEmpty},
        {"carriage return", "*100#\r", KtTextNotDialable},
        {"quote", "*100#\"", KtTextNotDialable},
        {"apostrophe", "*100'#", KtTextNotDialable},
        {"blank", "*10 0#", KtTextNotDialable},
        {"semicolon", "*100#;", KtTextNotDialable},
        {"letters", "ATH", KtTextNotDialable},
        {"plus", "+100", KtTextNotDialable},
    };
    for (const CheckRow& row : rows) {
        EXPECT_EQ(KtCheckUssdCodeText(row.text), row.problem) << row.name;
    }
}

TEST(TextChecks, UssdAnswersInUtf8) {
    // The answer check reads multibyte characters through a UTF-8 locale, which the guard sets for
    // this test.
    LocaleGuard guard(kUtf8Locale);
    REQUIRE_LOCALE(guard, kUtf8Locale);
    const std::string a150 = Text("a", 150), a151 = Text("a", 151);
    const std::string a158 = Text("a", 158), a159 = Text("a", 159);
    const std::string a160 = Text("a", 160), a161 = Text("a", 161);
    const std::string ten = Text("ü", 10);  // twenty bytes, ten GSM characters
    // 150 plus ten u-umlauts is 160 places in 170 bytes, so it fits; 151 plus ten is 161 places,
    // one too many.
    const std::string rows150 = a150 + ten, rows151 = a151 + ten;
    const CheckRow rows[] = {
        {"one digit", "1", KtTextFits},
        {"words", "Yes, book it!", KtTextFits},
        {"apostrophe", "o'neil", KtTextFits},
        {"letters of the GSM alphabet", "Grüne Äpfel, 5 ¿ñ?", KtTextFits},
        {"160", a160.c_str(), KtTextFits},
        {"161", a161.c_str(), KtTextTooLong},
        // A UTF-8 letter of two bytes takes one place.
        {"150 and ten u-umlauts", rows150.c_str(), KtTextFits},
        {"151 and ten u-umlauts", rows151.c_str(), KtTextTooLong},
        {"null", nullptr, KtTextEmpty},
        {"empty", "", KtTextEmpty},
        {"quote", "say \"hi\"", KtTextQuote},
        {"carriage return", "1\r", KtTextLineBreak},
        {"line feed", "1\n2", KtTextLineBreak},
        {"ctrl-z", "1\x1A", KtTextControl},
        {"escape", "\x1b", KtTextControl},
        {"tab", "1\t2", KtTextControl},
        {"Cyrillic", "Да", KtTextNotGsm},
        // Typographic quotes have no GSM form; they never become the
        // command line's quote.
        {"typographic quotes", "say \u201Chi\u201D", KtTextNotGsm},
        {"Latin-1 bytes", "Gr\xFC\xDF", KtTextNotInLocale},
        // GSM characters whose code a card acts on between quotes: the
        // controls 0x00 to 0x1F and the escape every extension character
        // needs.
        {"o with grave, code 0x08 (backspace)", "ò;+CFUN=0;D", KtTextNotGsm},
        {"at sign, code 0x00", "me@home", KtTextNotGsm},
        {"low line, code 0x11", "a_b", KtTextNotGsm},
        {"sharp s, code 0x1E", "Grüße", KtTextNotGsm},
        {"e with acute, code 0x05", "café", KtTextNotGsm},
        {"dollar sign, code 0x02", "5$", KtTextNotGsm},
        {"Greek capital, code 0x10", "Δ", KtTextNotGsm},
        {"c with cedilla, folded to 0x09", "ça", KtTextNotGsm},
        {"euro sign, escape pair", "5 €", KtTextNotGsm},
        {"bracket, escape pair", "a[1]", KtTextNotGsm},
        {"first found", "a\"b€", KtTextQuote},
    };
    for (const CheckRow& row : rows) {
        EXPECT_EQ(KtCheckUssdAnswerText(row.text), row.problem) << row.name;
    }
}

// The expected measure of one text: the coding asked for and the one chosen, plus the units used,
// the parts needed and the places left in the last part.
struct MeasureRow {
    std::string name;
    std::string text;
    int coding;  // asked for
    int chosen, units, parts, left;
};

// A single 7-bit part holds 160 units, but each part of a longer message holds 153. So 161 gives
// 2*153-161=145 left, and 307 gives 3 parts with 152 left. The euro counts 2 units, so "Grüße €"
// is 8. UCS2 holds 70, or 67 per part: 71 leaves 134-71=63. 8-bit holds 140, or 134 per part: 141
// leaves 127. A pair that does not fit the end of a part wastes that place. So 152 a, a euro and 8
// b are 162 units with 306-162-1=143 left.
TEST(TextChecks, MessageMeasureInUtf8) {
    LocaleGuard guard(kUtf8Locale);
    REQUIRE_LOCALE(guard, kUtf8Locale);
    const MeasureRow rows[] = {
        {"empty", "", KtSmsCodingAuto, SmsCoding7bit, 0, 1, 160},
        {"GSM letters, euro two", "Grüße €", KtSmsCodingAuto, SmsCoding7bit, 8, 1, 152},
        {"160", Text("a", 160), KtSmsCodingAuto, SmsCoding7bit, 160, 1, 0},
        {"161", Text("a", 161), KtSmsCodingAuto, SmsCoding7bit, 161, 2, 145},
        {"306", Text("a", 306), KtSmsCodingAuto, SmsCoding7bit, 306, 2, 0},
        {"307", Text("a", 307), KtSmsCodingAuto, SmsCoding7bit, 307, 3, 152},
        // The euro's escape pair does not fit the first part's last place.
        {"escape pair kept whole", Text("a", 152) + "€" + Text("b", 8), KtSmsCodingAuto,
         SmsCoding7bit, 162, 2, 143},
        {"Cyrillic", "Да", KtSmsCodingAuto, SmsCodingUcs2, 2, 1, 68},
        {"70 Cyrillic", Text("ж", 70), KtSmsCodingAuto, SmsCodingUcs2, 70, 1, 0},
        {"71 Cyrillic", Text("ж", 71), KtSmsCodingAuto, SmsCodingUcs2, 71, 2, 63},
        {"beyond the basic plane", "\U0001F600", KtSmsCodingAuto, SmsCodingUcs2, 2, 1, 68},
        // A surrogate pair does not fit the first part's last place.
        {"surrogate pair kept whole", Text("ж", 66) + "\U0001F600" + Text("ж", 3), KtSmsCodingAuto,
         SmsCodingUcs2, 71, 2, 62},
        {"UCS2 asked for", "abc", SmsCodingUcs2, SmsCodingUcs2, 3, 1, 67},
        {"8-bit counts bytes", "Hü", SmsCoding8bit, SmsCoding8bit, 3, 1, 137},
        {"141 octets", Text("a", 141), SmsCoding8bit, SmsCoding8bit, 141, 2, 127},
        // Asked for 7-bit, a letter without a GSM form is left out.
        {"7-bit asked for", "aДb", SmsCoding7bit, SmsCoding7bit, 2, 1, 158},
        // Past what KtSendSmsText sends, still measured.
        {"256 parts", Text("a", 153 * 255 + 1), KtSmsCodingAuto, SmsCoding7bit, 39016, 256, 152},
    };
    for (const MeasureRow& row : rows) {
        KtSmsMeasure measure = {};
        // The caller states the struct's size, and the function checks it against its own.
        measure.size = sizeof measure;
        ASSERT_EQ(KtMeasureSmsText(row.text.c_str(), row.coding, &measure), KtSuccess) << row.name;
        EXPECT_EQ(measure.size, sizeof measure) << row.name;
        EXPECT_EQ(measure.coding, row.chosen) << row.name;
        EXPECT_EQ(measure.units, row.units) << row.name;
        EXPECT_EQ(measure.parts, row.parts) << row.name;
        EXPECT_EQ(measure.left, row.left) << row.name;
    }
}

TEST(TextChecks, MessageMeasureRefusals) {
    LocaleGuard guard(kUtf8Locale);
    REQUIRE_LOCALE(guard, kUtf8Locale);
    KtSmsMeasure measure = {};
    measure.size = sizeof measure;
    measure.parts = 7;
    // An invalid UTF-8 text is refused, and with a valid size the measure is cleared, so parts
    // goes from 7 to 0.
    EXPECT_EQ(KtMeasureSmsText("Gr\xFC\xDF", KtSmsCodingAuto, &measure), KtErrorInvalidArgument);
    EXPECT_EQ(measure.size, sizeof measure);
    EXPECT_EQ(measure.parts, 0);
    // Coding 4 is not a known coding, and null text or a null measure are refused the same way.
    EXPECT_EQ(KtMeasureSmsText("a", 4, &measure), KtErrorInvalidArgument);
    EXPECT_EQ(KtMeasureSmsText(nullptr, KtSmsCodingAuto, &measure), KtErrorInvalidArgument);
    EXPECT_EQ(KtMeasureSmsText("a", KtSmsCodingAuto, nullptr), KtErrorInvalidArgument);
    // When the size is too small, the measure is not written at all: parts stays 7.
    measure.size = sizeof measure - 4;
    measure.parts = 7;
    EXPECT_EQ(KtMeasureSmsText("a", KtSmsCodingAuto, &measure), KtErrorInvalidArgument);
    EXPECT_EQ(measure.parts, 7);
}

}  // namespace
