// SPDX-License-Identifier: GPL-2.0-or-later
// The pure pieces of the packet data commands: answer lines, field checks,
// the authentication command and its log text.
#include "kite/connection/packet_data_answers.h"

#include <gtest/gtest.h>

#include <string>

#include "kite/frame/result.h"

using namespace GSM;

namespace {

// Reads the rest of a "_OWANDATA: " line; "" for another call, "error" when
// the line is refused, otherwise "ip dns1 dns2".
std::string ReadWanData(const char* rest, int call = 1) {
    // The helper parses only the text after the "_OWANDATA: " prefix, so each case can state just
    // the fields.
    Line line(rest);
    GSM::WanData data;
    try {
        if (!ReadWanDataFields(line, call, data)) return "";
    } catch (KtResult code) {
        // Another KtResult still makes the helper return "error", but this check fails, so a
        // refused case cannot pass with the wrong code.
        EXPECT_EQ(code, KtErrorUnexpectedAnswer);
        return "error";
    }
    return std::string(data.ip.CStr()) + " " + data.dns1.CStr() + " " + data.dns2.CStr();
}

}  // namespace

TEST(WanDataAnswer, Lines) {
    struct Case {
        const char* rest;
        const char* expected;
    } cases[] = {
        // The card's own form: a blank after every comma, more fields after.
        {"1, 10.64.1.23, 10.64.1.1, 10.11.12.13, 10.11.12.14, 0.0.0.0, 0.0.0.0, 144000",
         "10.64.1.23 10.11.12.13 10.11.12.14"},
        {"1,192.0.2.10,192.0.2.1,192.0.2.53,192.0.2.54", "192.0.2.10 192.0.2.53 192.0.2.54"},
        {"1,0.0.0.0,0.0.0.0,255.255.255.255,1.2.3.4", "0.0.0.0 255.255.255.255 1.2.3.4"},
        // A leading zero is read as a number and written back without it.
        {"1,010.0.0.1,1.1.1.1,2.2.2.2,3.3.3.3", "10.0.0.1 2.2.2.2 3.3.3.3"},
        // Another call's line is skipped after its number, whatever follows.
        {"2, garbage", ""},
        {"2", ""},
        // Blanks inside an address, missing fields and impossible octets.
        {"1, 10. 64.1.23, 10.64.1.1, 10.11.12.13, 10.11.12.14", "error"},
        {"1, 10 .64.1.23, 10.64.1.1, 10.11.12.13, 10.11.12.14", "error"},
        {"1, 10.64.1.23 , 10.64.1.1, 10.11.12.13, 10.11.12.14", "error"},
        {"1, 10.64.1, 10.64.1.1, 10.11.12.13, 10.11.12.14", "error"},
        {"1, 10.64.1.23, 10.64.1.1, 10.11.12.13", "error"},
        {"1, 10.64.1.256, 10.64.1.1, 10.11.12.13, 10.11.12.14", "error"},
        {"1, 10.64.1.23, 10.64.1.1, 10.11.12.13, 99999999999.1.1.1", "error"},
        {"1, 10.64.1.-1, 10.64.1.1, 10.11.12.13, 10.11.12.14", "error"},
        {"1, 10.64.1.23;reboot, 10.64.1.1, 10.11.12.13, 10.11.12.14", "error"},
        {"", "error"},
    };
    // Every table case is read as call 1, which is why the lines numbered 2 come out as "".
    for (const Case& c : cases) EXPECT_EQ(ReadWanData(c.rest), c.expected) << c.rest;
    EXPECT_EQ(ReadWanData("2, 1.1.1.1, 2.2.2.2, 3.3.3.3, 4.4.4.4", 2), "1.1.1.1 3.3.3.3 4.4.4.4");
}

TEST(WanDataAnswer, AnotherCallKeepsWhatTheCallerHad) {
    Line line("3, 1.1.1.1, 2.2.2.2, 3.3.3.3, 4.4.4.4");
    GSM::WanData data;
    data.ip = "keep";
    // A line for call 3 read as call 1 returns false without writing any field, so the "keep"
    // already in data.ip survives.
    EXPECT_FALSE(ReadWanDataFields(line, 1, data));
    EXPECT_STREQ(data.ip.CStr(), "keep");
}

TEST(DottedAddress, OnlyTheExactForm) {
    for (const char* good : {"0.0.0.0", "192.0.2.10", "255.255.255.255"}) {
        EXPECT_TRUE(IsDottedAddress(good)) << good;
    }
    for (const char* bad : {"", "1.2.3", "1.2.3.4.5", " 1.2.3.4", "1.2.3.4 ", "01.2.3.4",
                            "1.2.3.256", "a.b.c.d", "1.2.3.4;x", "-1.2.3.4"}) {
        EXPECT_FALSE(IsDottedAddress(bad)) << bad;
    }
    // A null pointer gives false rather than an exception.
    EXPECT_FALSE(IsDottedAddress(nullptr));
}

TEST(PdpContextAnswer, Listing) {
    // +CGDCONT: <cid>,"<type>","<apn>",...  one line per context
    KtString apn("untouched");
    Line first("1,\"IP\",\"internet.example\",\"0.0.0.0\",0,0");
    // The call returns the line's context number and copies the quoted APN only when that number
    // equals the one asked for; context 1 read for 2 leaves "untouched".
    EXPECT_EQ(ReadPdpContextFields(first, 2, apn), 1);
    EXPECT_STREQ(apn.CStr(), "untouched");
    // The APN runs to its closing quote, so its comma stays, and blanks after the separating
    // commas are allowed.
    Line second("2, \"IP\", \"web, with comma\"");
    EXPECT_EQ(ReadPdpContextFields(second, 2, apn), 2);
    EXPECT_STREQ(apn.CStr(), "web, with comma");
    // A matching empty APN clears the string instead of leaving the old value.
    Line empty("3,\"IP\",\"\"");
    EXPECT_EQ(ReadPdpContextFields(empty, 3, apn), 3);
    EXPECT_STREQ(apn.CStr(), "");
    // A non-numeric context, an unquoted type, a missing APN and a semicolon after the number each
    // throw.
    for (const char* bad : {"", "x,\"IP\",\"a\"", "1,IP,\"a\"", "1,\"IP\"", "1;\"IP\",\"a\""}) {
        Line line(bad);
        EXPECT_THROW(ReadPdpContextFields(line, 1, apn), KtResult) << bad;
    }
}

TEST(FieldText, OnlyPrintableAsciiThatCannotEndOrChainTheField) {
    // In these cases a quoted field accepts printable ASCII without the double quote; a bare field
    // also refuses the comma, semicolon and single quote; control bytes, DEL and bytes above 0x7F
    // fail both.
    struct Case {
        const char* text;
        bool quoted;
        bool bare;
    } cases[] = {
        {"internet", true, true},
        {"", true, true},
        {"web.provider.example", true, true},
        {"a,b", true, false},
        {"a\"b", false, false},
        {"a\rb", false, false},
        {"a\nb", false, false},
        {"\";+CFUN=0;\"", false, false},
        {"p@ss w0rd!", true, true},
        // What could chain a second command or reach the card changed.
        {"p;+CFUN=0", true, false},
        {"p'x", true, false},
        {"a\x1b[2J", false, false},
        {"a\x1a", false, false},
        {"a\tb", false, false},
        {"a\x7f", false, false},
        {"caf\xc3\xa9", false, false},
        {"~!#$%&()*+-./:<=>?@[\\]^_`{|}", true, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsFieldTextSafe(c.text, FieldKindQuoted), c.quoted) << c.text;
        EXPECT_EQ(IsFieldTextSafe(c.text, FieldKindBare), c.bare) << c.text;
    }
    // Unlike IsDottedAddress, a null text is accepted.
    EXPECT_TRUE(IsFieldTextSafe(nullptr, FieldKindBare));
}

TEST(AuthenticationText, PasswordNeverShown) {
    struct Case {
        int type;
        const char* user;
        const char* password;
        const char* command;
        const char* shown;
    } cases[] = {
        {0, nullptr, nullptr, "AT$QCPDPP=1,0", "AT$QCPDPP=1,0"},
        {0, "user", "secret", "AT$QCPDPP=1,0", "AT$QCPDPP=1,0"},
        {1, "user", "secret", "AT$QCPDPP=1,1,secret,user", "AT$QCPDPP=1,1,<password>,user"},
        {2, "user", "secret", "AT$QCPDPP=1,2,secret", "AT$QCPDPP=1,2,<password>"},
        {7, "user", "secret", "AT$QCPDPP=1,7", "AT$QCPDPP=1,7"},
    };
    for (const Case& c : cases) {
        // command is what goes to the card and shown is its logged copy with the password replaced
        // by "<password>"; type 1 adds password then user, type 2 only the password, and types 0
        // and 7 add neither.
        const AuthenticationText text = BuildAuthenticationText(c.type, c.user, c.password);
        EXPECT_STREQ(text.command.CStr(), c.command);
        EXPECT_STREQ(text.shown.CStr(), c.shown);
        // Whatever the type, the password text must not appear in the logged copy.
        EXPECT_EQ(std::string(text.shown.CStr()).find("secret"), std::string::npos);
    }
}
