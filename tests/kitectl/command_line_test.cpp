// SPDX-License-Identifier: GPL-2.0-or-later
// The pure parts of kitectl: the command line and its form for another
// kitectl, and the two renderings of a result.
#include "tools/kitectl/command_line.h"

#include <gtest/gtest.h>

#include "tools/kitectl/value.h"

namespace {

// Parses argv and reports a parse failure as a non-fatal test failure that shows the parser's
// error text, so the test goes on with the returned invocation instead of stopping.
Invocation Parse(const std::vector<std::string>& argv) {
    Invocation invocation;
    std::string error;
    EXPECT_TRUE(ParseInvocation(argv, &invocation, &error)) << error;
    return invocation;
}

// A command handed to the holder must arrive as it was typed, whatever its
// arguments look like.
TEST(KitectlCommandLine, HandedOverCommandsArriveUnchanged) {
    // The lines mix the awkward cases: a global option before the command, a "--" followed by text
    // that looks like options, a valued option whose value starts with dashes, the "=" form, a
    // global option with a value, and a command with no arguments.
    const std::vector<std::vector<std::string>> lines = {
        {"--json", "pin", "enter", "1234", "--force"},
        {"sms", "send", "+4930 123", "--", "-5 degrees; \"quoted\" --json"},
        {"connect", "--apn=web", "--user", "me", "--password", "--not-an-option"},
        {"at", "AT+CSQ", "--timeout", "2.5"},
        {"--card-timeout", "1", "bands", "set", "EGSM,U2100", "on"},
        {"status"},
    };
    // Round trip: the argv built by ForwardArgv must parse back to the same command, json flag,
    // positionals and options, so a second kitectl runs exactly the command the user typed.
    for (const auto& line : lines) {
        const Invocation first = Parse(line);
        const Invocation again = Parse(first.ForwardArgv());
        ASSERT_NE(again.command, nullptr);
        EXPECT_EQ(again.command, first.command);
        EXPECT_EQ(again.global.json, first.global.json);
        EXPECT_EQ(again.args.positionals, first.args.positionals);
        EXPECT_EQ(again.args.options, first.args.options);
    }
    // After the round trip, the first parse itself is checked: "--password" takes the next word as
    // its value even though it begins with "--", and "--apn=web" is split at the "=".
    const Invocation password = Parse(lines[2]);
    EXPECT_EQ(password.args.Get("--password"), "--not-an-option");
    EXPECT_EQ(password.args.Get("--apn"), "web");
    EXPECT_EQ(Parse(lines[1]).args.positionals.back(), "-5 degrees; \"quoted\" --json");
}

TEST(KitectlCommandLine, NumbersOfSecondsAndIndexes) {
    double seconds = 0;
    // Accepted: a trailing dot ("3.") and the upper bound 86400. Rejected: empty, zero, negatives,
    // exponents, a lone dot, two dots, 86401, letters and leading whitespace.
    for (const char* good : {"1", "0.25", "86400", "3."}) {
        EXPECT_TRUE(ParseSeconds(good, &seconds)) << good;
    }
    for (const char* bad : {"", "0", "-1", "1e3", ".", "1.2.3", "86401", "abc", " 1"}) {
        EXPECT_FALSE(ParseSeconds(bad, &seconds)) << bad;
    }
    int index = 0;
    // ParseIndex accepts 0 up to 2147483647, the largest 32-bit int; one more, a sign, a suffix or
    // an 11-digit number is refused.
    EXPECT_TRUE(ParseIndex("0", &index));
    EXPECT_TRUE(ParseIndex("2147483647", &index));
    EXPECT_EQ(index, 2147483647);
    for (const char* bad : {"", "-1", "2147483648", "1x", "+1", "99999999999"}) {
        EXPECT_FALSE(ParseIndex(bad, &index)) << bad;
    }
}

TEST(KitectlValue, JsonEscapesWhatWouldBreakALine) {
    const struct {
        std::string text;
        const char* json;
    } cases[] = {
        {"plain", "\"plain\""},
        {"say \"hi\"\\", "\"say \\\"hi\\\"\\\\\""},
        {"two\nlines\r\tand\x1b", "\"two\\nlines\\r\\tand\\u001b\""},
        {"Gr\xc3\xbc\xc3\x9f"
         "e",
         "\"Gr\xc3\xbc\xc3\x9f"
         "e\""},
        {std::string("nul\0byte", 8), "\"nul\\u0000byte\""},
    };
    for (const auto& c : cases) EXPECT_EQ(JsonQuote(c.text), c.json);
}

TEST(KitectlValue, PeopleGetAlignedLinesAndTablesScriptsGetJson) {
    // An entry with an empty label ("code") appears only in the JSON, and an entry with an empty
    // key ("Signal") only in the human text.
    Value report = Value::Object();
    report.Add("device", "Device", Value::Str("Initialized"))
        .Add("code", "", Value::Int(2))
        .Add("", "Signal", Value::Str("21 (-71 dBm)"))
        .Add("imsi", "IMSI", Value::Null("not available"))
        .Add("bands", "Bands",
             Value::Array()
                 .Push(Value::Object()
                           .Add("band", "Band", Value::Str("EGSM"))
                           .Add("enabled", "Enabled", Value::Bool(true)))
                 .Push(Value::Object()
                           .Add("band", "Band", Value::Str("U2100"))
                           .Add("enabled", "Enabled", Value::Bool(false))));
    // The JSON keeps insertion order, a Null value becomes null and booleans become true or false.
    EXPECT_EQ(report.Json(),
              "{\"device\":\"Initialized\",\"code\":2,\"imsi\":null,\"bands\":"
              "[{\"band\":\"EGSM\",\"enabled\":true},{\"band\":\"U2100\",\"enabled\":false}]}");
    // Values start one column past the widest "Label:" ("Device:" is 7 wide, so "IMSI:" gets three
    // spaces), and a Null shows its note. An array of objects becomes an indented table with each
    // column padded to its widest cell plus two ("U2100" is 5, so "Band" is followed by three
    // spaces), and booleans read yes or no.
    EXPECT_EQ(report.Human(),
              "Device: Initialized\n"
              "Signal: 21 (-71 dBm)\n"
              "IMSI:   not available\n"
              "Bands:\n"
              "  Band   Enabled\n"
              "  EGSM   yes\n"
              "  U2100  no\n");
}

}  // namespace
