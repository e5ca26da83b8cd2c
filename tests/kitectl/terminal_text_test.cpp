// SPDX-License-Identifier: GPL-2.0-or-later
// What a message or a network's reply carries reaches the terminal without
// the C1 controls (0x9B starts a terminal command in 8-bit mode, 0x85 is a
// new line), in a single-byte locale and in UTF-8, and JSON escapes them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kitectl/kitectl_fixture.h"
#include "kitectl/kitectl_locale.h"
#include "support/locale_guard.h"

namespace {

// An 8-bit message from 1234: "Hi", CSI, "2J", NEL.
constexpr const char* kEightBitPdu = "0004048121430004803021412563400648699B324A85";
constexpr const char* kEightBitHex = "48699B324A85";

// True when a terminal in the locale would read a C1 control in the text.
bool HasC1(const std::string& text, bool utf8) {
    for (size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (!utf8 && byte >= 0x80 && byte <= 0x9F) return true;
        if (utf8 && byte == 0xC2 && i + 1 < text.size() &&
            static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
            return true;
        }
    }
    return false;
}

// The card's holder formats what the other runs print, so it runs in the
// locale under test as well.
struct LocaleRow {
    const char* locale;
    bool utf8;
};

class KitectlTerminalText : public KitectlTest, public ::testing::WithParamInterface<LocaleRow> {};

TEST_P(KitectlTerminalText, C1ControlsFromTheCardNeverReachTheTerminal) {
    const LocaleRow& row = GetParam();
    KitectlLocale active(row.locale);
    REQUIRE_LOCALE(active, row.locale);
    sim.Edit([](cardsim::CardState& s) { s.sms.messages[1] = {1, kEightBitPdu}; });
    sim.Script("+CUSD=1,\"*123#\",15", {std::string("+CUSD: 0,\"") + kEightBitHex + "\",68"});
    HoldCard();
    const std::vector<std::vector<std::string>> commands = {
        {"sms", "read", "1"}, {"sms", "list"}, {"ussd", "*123#"}};
    for (const std::vector<std::string>& command : commands) {
        SCOPED_TRACE(command[0] + " " + command[1]);
        const KitectlResult people = Run(command);
        ASSERT_EQ(people.status, 0) << people.err;
        EXPECT_TRUE(Contains(people.out, "Hi")) << people.out;
        EXPECT_FALSE(HasC1(people.out, row.utf8)) << people.out;
        std::vector<std::string> json = command;
        json.insert(json.begin(), "--json");
        const KitectlResult script = Run(json);
        ASSERT_EQ(script.status, 0) << script.err;
        EXPECT_FALSE(HasC1(script.out, true)) << script.out;
        // A message's octets are host bytes as they came (in UTF-8 broken
        // ones, shown as U+FFFD); a USSD reply's are characters.
        if (!row.utf8 || command[0] == "ussd") {
            EXPECT_TRUE(Contains(script.out, "\\u009b2J\\u0085")) << script.out;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Locales, KitectlTerminalText,
                         ::testing::Values(LocaleRow{kLatin9Locale, false},
                                           LocaleRow{kUtf8Locale, true}),
                         [](const ::testing::TestParamInfo<LocaleRow>& info) {
                             return std::string(info.param.utf8 ? "Utf8" : "Latin9");
                         });

}  // namespace
