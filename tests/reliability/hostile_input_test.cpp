// SPDX-License-Identifier: GPL-2.0-or-later
// What a hostile or careless caller hands the library: texts that would
// extend a card command. Whatever goes in, the card receives one command
// with the fields it was built from, or nothing at all.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "connection/connection_fixture.h"
#include "kite/device/device_types.h"
#include "kite/kite.h"
#include "kite/sms/sms_record.h"
#include "support/log_capture.h"

namespace {

class HostileInput : public ConnectionFixture {
  protected:
    void SetUp() override {
        ConnectionFixture::SetUp();
        ASSERT_TRUE(PlugInitialized());
        sim.ClearTranscript();
    }

    std::vector<std::string> Commands() const { return CommandsBesidesPolls(sim); }
};

}  // namespace

TEST_F(HostileInput, CredentialsThatWouldChainACommandAreRefusedBeforeAnythingIsSent) {
    struct Case {
        const char* apn;
        const char* user;
        const char* password;
    } cases[] = {
        {"internet", "user1", "p;+CFUN=0"},    {"internet", "u;+CFUN=0", "secret"},
        {"internet", "user1", "p'x"},          {"internet", "user1", "p\x1b"},
        {"internet", "user1", "p\x1a+CFUN=0"}, {"internet", "user1", "p\tq"},
        {"internet", "us\xc3\xa9r", "secret"}, {"internet", "user1", "p\x7f"},
        {"caf\xc3\xa9", nullptr, nullptr},     {"web\x1b[2J", nullptr, nullptr},
        {"\xff\xfe", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KtConnect(c.apn, c.user, c.password), KtErrorInvalidArgument)
            << c.apn << " / " << (c.user ? c.user : "") << " / " << (c.password ? c.password : "");
        EXPECT_EQ(KtSetPdpContext(1, c.apn), c.user == nullptr ? KtErrorInvalidArgument : 0)
            << c.apn;
    }
    // Only the harmless context definitions went out.
    for (const std::string& command : Commands()) {
        EXPECT_EQ(command, "AT+CGDCONT=1,\"IP\",\"internet\"");
    }
    EXPECT_EQ(ConnectionState(), GSM::Disconnected);
    EXPECT_TRUE(sim.Snapshot().radio.On());
}

// What does not fit whole is refused with the limit named, never cut: the
// text of one message in its coding, and a number of more than 20 digits
// or with a character the number would end at.
TEST_F(HostileInput, MessagesThatWouldBeCutAreRefusedWithTheLimitNamed) {
    struct Case {
        const char* name;
        int coding;
        std::string number;
        std::string text;
        const char* logged;  // "" when the message goes out
    } cases[] = {
        {"70 UCS2", SmsCodingUcs2, "+491701234567", std::string(70, 'a'), ""},
        {"71 UCS2", SmsCodingUcs2, "+491701234567", std::string(71, 'a'),
         "the text needs 71 UCS2 characters; one message holds 70"},
        {"140 octets", SmsCoding8bit, "+491701234567", std::string(140, 'a'), ""},
        {"141 octets", SmsCoding8bit, "+491701234567", std::string(141, 'a'),
         "the text needs 141 8-bit octets; one message holds 140"},
        {"80 braces", SmsCoding7bit, "+491701234567", std::string(80, '{'), ""},
        {"81 braces", SmsCoding7bit, "+491701234567", std::string(81, '{'),
         "the text needs 162 GSM 7-bit characters; one message holds 160"},
        {"quote in the number", SmsCoding7bit, "123\"45", "hi",
         "the number holds a character other than digits"},
        {"21 digits", SmsCoding7bit, "123456789012345678901", "hi",
         "the number has more than 20 digits"},
        {"written with blanks", SmsCoding7bit, "+49 (170) 123-4567", "hi", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SmsRecord record = {};
        record.kind = SmsKindSubmit;
        record.coding = c.coding;
        c.number.copy(record.number, sizeof record.number - 1);
        c.text.copy(record.text, sizeof record.text - 1);
        sim.ClearTranscript();
        LogCapture log;
        const KtResult result = KtSendSmsMessage(&record);
        bool sent = false;
        for (const std::string& command : Commands())
            sent = sent || command.rfind("AT+CMGS=", 0) == 0;
        if (*c.logged == '\0') {
            EXPECT_EQ(result, 0);
            EXPECT_TRUE(sent);
        } else {
            EXPECT_EQ(result, KtErrorInvalidArgument);
            EXPECT_FALSE(sent);
            EXPECT_TRUE(log.Contains(c.logged));
        }
    }
}
