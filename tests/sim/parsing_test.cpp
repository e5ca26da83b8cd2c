// SPDX-License-Identifier: GPL-2.0-or-later
// The simulator's pure pieces: its own GSM alphabet, command-line splitting,
// input assembly and the command table.
#include <gtest/gtest.h>

#include "sim/lib/card.h"
#include "sim/lib/command_input.h"
#include "sim/lib/command_table.h"
#include "sim/lib/gsm_alphabet.h"

using namespace cardsim;
using namespace std::string_literals;

TEST(SimGsmAlphabet, ConvertsBothWays) {
    struct Case {
        std::string utf8;
        std::string gsm;
    } cases[] = {
        {"Abc 123", "Abc 123"},
        {"@", std::string(1, '\0')},
        {"$", "\x02"},
        {"\u00E4\u00F6\u00FC\u00DF", "\x7B\x7C\x7E\x1E"},
        {"\u20AC", "\x1B\x65"},
        {"[x]", "\x1B\x3Cx\x1B\x3E"},
        {"\u0394\u03A9", "\x10\x15"},
        {"\r\n", "\r\n"},
        {"\u00A4\u00A1\u00BF", "\x24\x40\x60"},
    };
    // Each case is checked in both directions, so every mapping must round-trip.
    for (const Case& c : cases) {
        EXPECT_EQ(Utf8ToGsm(c.utf8), c.gsm) << c.utf8;
        EXPECT_EQ(GsmToUtf8(c.gsm), c.utf8) << c.utf8;
    }
    // A character with no GSM form becomes '?'.
    EXPECT_EQ(Utf8ToGsm("\u4E2D"), "?");  // no GSM form
    EXPECT_EQ(GsmToUtf8("\x1B"), "");     // a lone ESC carries nothing
    // 0xC1 masked to 7 bits is 0x41, which is 'A'.
    EXPECT_EQ(GsmToUtf8("\xC1"), "A");    // only the low 7 bits count
}

TEST(SimGsmAlphabet, ConvertsOnlyInsideQuotes) {
    // Ä and @ are converted inside the quotes, while text outside them, such as the commas, is
    // left untouched.
    EXPECT_EQ(QuotedUtf8ToGsm("+COPS: 0,0,\"\u00C4@\",2"), "+COPS: 0,0,\"\x5B\0\",2"s);
    // The @ characters outside the quotes stay as they are; inside them NUL becomes @ and 0x40
    // becomes ¡.
    EXPECT_EQ(QuotedGsmToUtf8("@\"\0\x40\"@"s), "@\"@\u00A1\"@");
}

// A bare AT gives an empty list. Names are upper-cased, basic commands such as E0V1 are split
// apart, a semicolon inside quotes or at the end of ATD does not split the line, and lines not
// starting with AT (or "AT#") are refused.
TEST(SimCommandLine, SplitsIntoCommands) {
    struct Case {
        std::string line;
        std::vector<std::string> commands;
    } cases[] = {
        {"AT", {}},
        {"at", {}},
        {"ATE0", {"E0"}},
        {"ATE0V1", {"E0", "V1"}},
        {"AT+CREG=1;+CREG?", {"+CREG=1", "+CREG?"}},
        {"at+cmee=1", {"+CMEE=1"}},
        {"AT+COPS=1,2,\"a;b\"", {"+COPS=1,2,\"a;b\""}},
        {"AT+CPIN=\"abc\"", {"+CPIN=\"abc\""}},
        {"ATD+4912345;", {"D+4912345;"}},
        {"AT_OWANCALL=1,1,0", {"_OWANCALL=1,1,0"}},
        {"AT$QCPDPP=1,1,\"p\",\"u\"", {"$QCPDPP=1,1,\"p\",\"u\""}},
        {"AT*MRINFO?", {"*MRINFO?"}},
        {"AT&F", {"&F"}},
        {"ATS0=0", {"S0=0"}},
        {"AT+CNMI=2,1,0,1;+CMGF=0", {"+CNMI=2,1,0,1", "+CMGF=0"}},
    };
    for (const Case& c : cases) {
        auto got = SplitCommandLine(c.line);
        ASSERT_TRUE(got.has_value()) << c.line;
        EXPECT_EQ(*got, c.commands) << c.line;
    }
    EXPECT_FALSE(SplitCommandLine("XYZ").has_value());
    EXPECT_FALSE(SplitCommandLine("A").has_value());
    EXPECT_FALSE(SplitCommandLine("AT#").has_value());
}

TEST(SimCommandAssembler, CollectsLinesAndMessageData) {
    CommandAssembler in;
    // The trailing "AT+C" is held back until a later CR completes it as AT+CSQ; a CR alone ends a
    // line, and the LF is ignored.
    auto ev = in.Feed("AT\r\nAT+C");
    ASSERT_EQ(ev.size(), 1u);
    EXPECT_EQ(ev[0].text, "AT");
    ev = in.Feed("SQ\r");
    ASSERT_EQ(ev.size(), 1u);
    EXPECT_EQ(ev[0].text, "AT+CSQ");
    EXPECT_TRUE(in.Feed("\r\n\r").empty());  // empty lines are nothing

    // In PDU mode the data is collected across line ends until Ctrl-Z (0x1A), and the CR LF is
    // dropped: 0011 + 00 + FF gives 001100FF. A line after the Ctrl-Z is parsed as a normal
    // command.
    in.ExpectPdu();
    EXPECT_TRUE(in.Feed("0011\r\n00").empty());
    ev = in.Feed(
        "FF\x1A"
        "AT\r");
    ASSERT_EQ(ev.size(), 2u);
    EXPECT_EQ(ev[0].kind, InputEvent::Kind::Pdu);
    EXPECT_EQ(ev[0].text, "001100FF");
    EXPECT_EQ(ev[1].text, "AT");

    in.ExpectPdu();
    // ESC cancels the PDU, and the partial data is reported as cancelled.
    ev = in.Feed("00\x1B");
    ASSERT_EQ(ev.size(), 1u);
    EXPECT_EQ(ev[0].kind, InputEvent::Kind::PduCancelled);

    ev = in.Feed(std::string(CommandAssembler::kMaxLine + 10, 'A') + "\rAT\r");
    ASSERT_EQ(ev.size(), 2u);
    EXPECT_EQ(ev[0].kind, InputEvent::Kind::Overflow);
    EXPECT_EQ(ev[1].text, "AT");
}

TEST(SimCommandTable, LongestPatternWinsAndExactBeatsPrefix) {
    CommandTable table;
    Card card;
    std::string hit;
    auto mark = [&hit](const char* name) {
        return [&hit, name](Card&, const Request&, Reply&) { hit = name; };
    };
    table.Add("+CPIN=*", mark("set"));
    table.Add("+CPIN=?", mark("test"));
    table.Add("+CPIN?", mark("read"));
    table.Add("+C*", mark("any"));
    struct Case {
        const char* command;
        const char* handler;
        const char* args;
    } cases[] = {
        {"+CPIN=\"1234\"", "set", "\"1234\""},
        {"+CPIN=?", "test", ""},
        {"+CPIN?", "read", ""},
        {"+CSQ", "any", "SQ"},
    };
    for (const Case& c : cases) {
        std::string args = "unset";
        // args is set to the text after the matched prefix, so "+CSQ" matched by "+C*" gives "SQ".
        const CommandHandler* h = table.Find(c.command, &args);
        ASSERT_NE(h, nullptr) << c.command;
        Reply reply;
        (*h)(card, Request(), reply);
        EXPECT_EQ(hit, c.handler) << c.command;
        EXPECT_EQ(args, c.args) << c.command;
    }
    // A null args pointer is accepted, and "E0" matches none of the patterns.
    EXPECT_EQ(table.Find("E0", nullptr), nullptr);
}

TEST(SimCommandTable, SplitsParameters) {
    Request r;
    r.args = "1, \"a,b\" ,,7";
    // Commas inside quotes do not split, the spaces around fields are trimmed and the quotes are
    // kept, and an empty field stays as "".
    EXPECT_EQ(r.Params(), (std::vector<std::string>{"1", "\"a,b\"", "", "7"}));
    r.args = "";
    EXPECT_TRUE(r.Params().empty());
    int v = 0;
    EXPECT_TRUE(ParseInt("42", &v));
    EXPECT_EQ(v, 42);
    // ParseInt refuses trailing junk and empty text.
    EXPECT_FALSE(ParseInt("4x", &v));
    EXPECT_FALSE(ParseInt("", &v));
    EXPECT_EQ(Unquote("\"ab\""), "ab");
    EXPECT_EQ(Unquote("ab"), "ab");
}

TEST(SimPatterns, MatchWithOrWithoutAt) {
    // The AT prefix is optional on either side, but an exact pattern does not match the same
    // command with arguments appended.
    EXPECT_TRUE(PatternMatches("AT+CSQ", "+CSQ"));
    EXPECT_TRUE(PatternMatches("+CSQ", "AT+CSQ"));
    EXPECT_FALSE(PatternMatches("AT+CSQ", "AT+CSQ=1"));
    // A "=*" pattern matches the whole rest of the line, including a second command after the
    // semicolon.
    EXPECT_TRUE(PatternMatches("AT+COPS=*", "AT+COPS=3,0;+COPS?"));
    EXPECT_FALSE(PatternMatches("AT+COPS=*", "AT+COPS?"));
}
