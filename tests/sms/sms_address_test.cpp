// SPDX-License-Identifier: GPL-2.0-or-later
#include "kite/sms/sms_address.h"

#include <gtest/gtest.h>

#include <string>

#include "kite/sms/pdu_hex.h"

namespace {

// One typed number together with the international flag, printed text and digit count expected
// from parsing it.
struct ParseCase {
    const char* typed;
    int international;
    const char* text;  // AddressToText of the result
    int digitCount;
};

class ParseCases : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseCases, TypedNumber) {
    const ParseCase& c = GetParam();
    const SmsAddress a = ParseAddressText(c.typed);
    EXPECT_EQ(a.international, c.international);
    EXPECT_EQ(a.digitCount, c.digitCount);
    EXPECT_STREQ(AddressToText(a).CStr(), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Numbers, ParseCases,
    ::testing::Values(ParseCase{"+49 (171) 123-456", 1, "+49171123456", 11},
                      ParseCase{"5-AB", 0, "522", 3}, ParseCase{"12*34", 0, "12", 2},
                      ParseCase{"1-800-FLOWERS", 0, "18003569377", 11},
                      ParseCase{"wxyz", 0, "9999", 4}, ParseCase{"[0]1.2/3\t4\r\n", 0, "01234", 5},
                      ParseCase{"#31#", 0, "#31#", 4},
                      ParseCase{"12+34", 0, "12", 2},  // a later "+" ends the number
                      ParseCase{"+", 1, "+", 0}, ParseCase{"", 0, "", 0},
                      ParseCase{nullptr, 0, "", 0},
                      ParseCase{"+1234567890123456789012345", 1, "+12345678901234567890", 20}));

TEST(SmsAddress, DigitsArePackedLowNibbleFirst) {
    const SmsAddress a = ParseAddressText("1234567");
    // Two digits share an octet with the first digit in the low nibble, so 1234567 packs as 21 43
    // 65 and then 7 with an F fill nibble; the octets after that stay 0xFF.
    EXPECT_EQ(a.digits[0], 0x21);
    EXPECT_EQ(a.digits[1], 0x43);
    EXPECT_EQ(a.digits[2], 0x65);
    EXPECT_EQ(a.digits[3], 0xF7);
    EXPECT_EQ(a.digits[4], 0xFF);
}

TEST(SmsAddress, TextStopsAtTheCountAndAtTheEndMark) {
    SmsAddress a;
    a.digitCount = 4;
    a.digits[0] = 0x21;
    // With a count of 4, digits 1, 2, 3 and the nibble 0xA are printed; digits[2] lies past the
    // count.
    a.digits[1] = 0xA3;  // 3, then the nibble 0xA written as "+"
    a.digits[2] = 0x99;  // beyond the count: never read
    EXPECT_STREQ(AddressToText(a).CStr(), "123+");
    a.digits[1] = 0xF3;
    // The nibble 0xF ends the text before the count is reached.
    EXPECT_STREQ(AddressToText(a).CStr(), "123");
    a.digitCount = 200;  // a corrupt count stays inside the array
    a.digits[1] = 0x43;
    std::fill(std::begin(a.digits) + 2, std::end(a.digits), 0x99);
    // The count of 200 is clamped to the array, so printing stops after 20 digits (10 octets), 16
    // of them the nines filled in above.
    EXPECT_STREQ(AddressToText(a).CStr(), "12349999999999999999");
}

TEST(SmsAddress, Fields) {
    struct Row {
        const char* typed;
        int serviceCentre;
        const char* field;
    } rows[] = {
        {"+491710760000", 1, "0791947101670000"},
        {"", 1, "0181"},  // an empty service centre still has its type octet
        {"+46708251358", 0, "0B916407281553F8"},
        {"1234567", 0, "0781214365F7"},
    };
    for (const Row& row : rows) {
        HexWriter writer;
        WriteAddressField(writer, ParseAddressText(row.typed), row.serviceCentre);
        EXPECT_STREQ(writer.Text(), row.field) << row.typed;
    }
}

}  // namespace
