// SPDX-License-Identifier: GPL-2.0-or-later
// USSD through the simulated card: replies in each coding, a menu answered,
// a cancel, a time-out, and messages that the network starts.
#include "kite/sms/ussd_operations.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "kite/kite.h"
#include "sms_operations_card.h"
#include "support/locale_guard.h"
#include "support/test_seam.h"

namespace {

// Fixture over the simulated card from sms_test::SmsCard. It adds two readers: one for the card's
// command log and one for the library's notification log. It also puts the USSD reply time-out
// back after each test.
class Ussd : public sms_test::SmsCard {
  protected:
    void SetUp() override { sms_test::SmsCard::SetUp(); }
    void TearDown() override {
        // The time-out tests lower ussdReplyTimeoutMs to 300 ms. Setting it back to the value a
        // default-built KtLibraryTimings holds keeps the next test from inheriting the short wait.
        ChangeTestTimings([](KtLibraryTimings& t) {
            t.ussdReplyTimeoutMs = KtLibraryTimings().ussdReplyTimeoutMs;
        });
        sms_test::SmsCard::TearDown();
    }

    // The USSD commands the card received, in order.
    std::vector<std::string> UssdCommands() const {
        // Keeps only the USSD lines from the whole log that setup_test::Commands returns, in
        // arrival order, so a test can compare the full sequence it expects.
        std::vector<std::string> lines;
        for (const std::string& line : setup_test::Commands(sim)) {
            // rfind from position 0 only tests whether the line starts with "AT+CUSD". The bare
            // cancel "AT+CUSD=2" therefore matches as well, which ACancelEndsTheMenu relies on.
            if (line.rfind("AT+CUSD", 0) == 0) lines.push_back(line);
        }
        return lines;
    }

    // The record of the first notification 16, once it came; null when none
    // came within five seconds.
    const UssdReply* UssdNotification() {
        // Stays null if WaitUntil gives up after five seconds; the tests check this with ASSERT_NE
        // before using the record.
        const UssdReply* found = nullptr;
        WaitUntil(
            [&] {
                // Each poll scans the whole log from the start, so the first EventUssdReceived is
                // returned even when other events were recorded before it.
                for (const RecordedEvent& e : notifications.Events()) {
                    if (e.event == EventUssdReceived) {
                        // The event's data is read as a UssdReply record; the tests hand it back
                        // with KtFreeMemory when they are done.
                        found = reinterpret_cast<const UssdReply*>(e.data);
                        return true;
                    }
                }
                return false;
            },
            std::chrono::milliseconds(5000));
        return found;
    }

  private:
};

// One row of the coding table: the code sent, the scheme (dcs) and coding the reply must report,
// and the text expected after decoding into the Latin-9 locale.
struct CodingCase {
    const char* code;
    int dcs;
    int coding;
    const char* text;  // ISO 8859-15
};

TEST_F(Ussd, RepliesInEachCodingComeBackDecodedWithTheirStatus) {
    // The expected texts are ISO 8859-15 bytes, so the decoding needs that locale. Without it the
    // test is skipped on a local machine but fails when CI is set, where the locale must be
    // installed.
    LocaleGuard guard(kLatin9Locale);
    if (!guard.Active()) {
        if (std::getenv("CI") != nullptr) FAIL() << "locale " << kLatin9Locale << " is missing";
        GTEST_SKIP() << "locale " << kLatin9Locale << " is not installed";
    }
    Ready();
    // Two rows come back with scheme 15 and coding 0, one with scheme 72 and coding 2. The third
    // text holds bytes above 0x7F, so a wrong conversion shows as a mismatch.
    const CodingCase cases[] = {
        {"*100#", 15, 0, "Your balance is 12.34 EUR."},
        {"*101#", 15, 0, "Data left: 1.5 GB until 31.12."},
        {"*102#", 72, 2,
         "Guthaben: 5,00 \xa4  Gr\xfc\xdf"
         "e"},
    };
    for (const CodingCase& c : cases) {
        UssdReply reply;
        ASSERT_EQ(KtSendUssd(c.code, &reply), 0) << c.code;
        EXPECT_EQ(reply.status, UssdDone) << c.code;
        EXPECT_EQ(reply.dcs, c.dcs) << c.code;
        EXPECT_EQ(reply.coding, c.coding) << c.code;
        EXPECT_STREQ(reply.text, c.text) << c.code;
    }
    // Every request goes out with scheme 15 in the command, whatever scheme the network's reply
    // then uses.
    EXPECT_EQ(UssdCommands(),
              (std::vector<std::string>{"AT+CUSD=1,\"*100#\",15", "AT+CUSD=1,\"*101#\",15",
                                        "AT+CUSD=1,\"*102#\",15"}));
    // Replies to a waiting request are not notifications as well: whatever
    // the replies posted has been delivered before the log is read.
    ASSERT_TRUE(DeliverPendingNotifications());
    for (const RecordedEvent& e : notifications.Events()) EXPECT_NE(e.event, EventUssdReceived);
}

// An unknown code still makes KtSendUssd return 0. The failure is carried in the reply: status
// UssdNotSupported, dcs -1 and empty text.
TEST_F(Ussd, AnUnknownCodeIsNotSupportedByTheNetwork) {
    Ready();
    UssdReply reply;
    ASSERT_EQ(KtSendUssd("*555#", &reply), 0);
    EXPECT_EQ(reply.status, UssdNotSupported);
    EXPECT_EQ(reply.dcs, -1);
    EXPECT_STREQ(reply.text, "");
}

// Each choice goes to the card as its own AT+CUSD=1 line with scheme 15. The coding can change
// between menu steps; the second screen arrives as coding 2.
TEST_F(Ussd, AMenuIsAnsweredStepByStep) {
    Ready();
    UssdReply reply;
    ASSERT_EQ(KtSendUssd("*110#", &reply), 0);
    EXPECT_EQ(reply.status, UssdActionNeeded);
    EXPECT_STREQ(reply.text, "1 Balance\n2 Data packs");
    ASSERT_EQ(KtAnswerUssd("2", &reply), 0);
    EXPECT_EQ(reply.status, UssdActionNeeded);
    EXPECT_EQ(reply.coding, 2);
    EXPECT_STREQ(reply.text, "1 Buy 1 GB for 5 EUR\n2 Back");
    ASSERT_EQ(KtAnswerUssd("1", &reply), 0);
    EXPECT_EQ(reply.status, UssdDone);
    EXPECT_STREQ(reply.text, "1 GB booked. Thank you!");
    EXPECT_EQ(UssdCommands(),
              (std::vector<std::string>{"AT+CUSD=1,\"*110#\",15", "AT+CUSD=1,\"2\",15",
                                        "AT+CUSD=1,\"1\",15"}));
}

// The answer is handed in as UTF-8. The simulator's last stored request must hold the same text
// with both umlauts intact.
TEST_F(Ussd, AnAnswerInUtf8ReachesTheNetworkWhole) {
    LocaleGuard guard(kUtf8Locale);
    REQUIRE_LOCALE(guard, kUtf8Locale);
    Ready();
    UssdReply reply;
    ASSERT_EQ(KtSendUssd("*110#", &reply), 0);
    ASSERT_EQ(reply.status, UssdActionNeeded);
    ASSERT_EQ(KtAnswerUssd("Grüne Äpfel", &reply), 0);
    EXPECT_EQ(sim.Snapshot().ussd.requests.back(), "Grüne Äpfel");
}

TEST_F(Ussd, ACancelEndsTheMenu) {
    Ready();
    UssdReply reply;
    ASSERT_EQ(KtSendUssd("*110#", &reply), 0);
    ASSERT_EQ(reply.status, UssdActionNeeded);
    ASSERT_EQ(KtCancelUssd(), 0);
    // The cancel is the bare AT+CUSD=2 with no string, and the simulator then holds no open menu.
    EXPECT_EQ(UssdCommands().back(), "AT+CUSD=2");
    EXPECT_TRUE(sim.Snapshot().ussd.menu.empty());
    // With the menu gone, "1" is a code the network does not know.
    ASSERT_EQ(KtAnswerUssd("1", &reply), 0);
    EXPECT_EQ(reply.status, UssdNotSupported);
}

// The library waits 300 ms while the simulator answers after 1500 ms, so KtSendUssd returns
// KtErrorAnswerTimeout. The late answer is then posted as a notification, which UssdNotification
// waits up to five seconds for.
TEST_F(Ussd, ASilentNetworkTimesOutAndItsLateReplyBecomesANotification) {
    Ready();
    ChangeTestTimings([](KtLibraryTimings& t) { t.ussdReplyTimeoutMs = 300; });
    sim.Edit([](cardsim::CardState& s) { s.ussd.replyDelayMs = 1500; });
    UssdReply reply;
    // The sentinel 77 shows whether the failed call wrote to the reply at all.
    reply.status = 77;
    EXPECT_EQ(KtSendUssd("*100#", &reply), KtErrorAnswerTimeout);
    EXPECT_EQ(reply.status, 77);  // written on success only
    const UssdReply* late = UssdNotification();
    ASSERT_NE(late, nullptr);
    EXPECT_EQ(late->status, UssdDone);
    EXPECT_STREQ(late->text, "Your balance is 12.34 EUR.");
    // UssdNotification hands out a const pointer, but the record must still be freed through the
    // library, hence the const_cast.
    KtFreeMemory(const_cast<UssdReply*>(late));
}

// The simulator never answers *199#. Once the 300 ms wait ends, a normal request must go through
// at once with no leftover state.
TEST_F(Ussd, ANetworkThatNeverAnswersTimesOut) {
    Ready();
    ChangeTestTimings([](KtLibraryTimings& t) { t.ussdReplyTimeoutMs = 300; });
    UssdReply reply;
    EXPECT_EQ(KtSendUssd("*199#", &reply), KtErrorAnswerTimeout);
    // The library is free for the next request at once.
    ASSERT_EQ(KtSendUssd("*100#", &reply), 0);
    EXPECT_EQ(reply.status, UssdDone);
}

// A packed 7-bit message pushed by the simulated network arrives only as an EventUssdReceived
// notification, reported with dcs 15 and decoded text.
TEST_F(Ussd, AMessageTheNetworkStartsIsANotification) {
    Ready();
    cardsim::UssdMessage message;
    message.status = UssdActionNeeded;
    message.text = "Reply 1 to get 100 free minutes";
    message.form = cardsim::UssdForm::Packed7bit;
    sim.NetworkUssd(message);
    const UssdReply* record = UssdNotification();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->status, UssdActionNeeded);
    EXPECT_EQ(record->dcs, 15);
    EXPECT_STREQ(record->text, "Reply 1 to get 100 free minutes");
    KtFreeMemory(const_cast<UssdReply*>(record));
}

// Each input is refused with KtErrorInvalidArgument before any USSD line goes out. The inputs are
// a code carrying CR/LF and a second command, null pointers, an answer whose quote would end the
// string field, and 161 characters (one over 160). The empty command log at the end proves nothing
// reached the card.
TEST_F(Ussd, BadArgumentsNeverReachTheCard) {
    Ready();
    UssdReply reply;
    EXPECT_EQ(KtSendUssd("*100#\r\nAT+CFUN=0", &reply), KtErrorInvalidArgument);
    EXPECT_EQ(KtSendUssd("*100#", nullptr), KtErrorInvalidArgument);
    EXPECT_EQ(KtSendUssd(nullptr, &reply), KtErrorInvalidArgument);
    EXPECT_EQ(KtAnswerUssd("1\",15\rAT+CFUN=0", &reply), KtErrorInvalidArgument);
    EXPECT_EQ(KtAnswerUssd(std::string(161, 'a').c_str(), &reply), KtErrorInvalidArgument);
    // Characters whose GSM code the card acts on: "ò" is a backspace.
    {
        LocaleGuard guard(kUtf8Locale);
        REQUIRE_LOCALE(guard, kUtf8Locale);
        // Each of these UTF-8 texts holds a character the check must refuse; the euro sign in "5
        // €" is among them.
        for (const char* text : {"ò;+CFUN=0;D", "x@y_z^{", "5 €"}) {
            EXPECT_EQ(KtAnswerUssd(text, &reply), KtErrorInvalidArgument) << text;
        }
    }
    EXPECT_TRUE(UssdCommands().empty());
}

// Without Ready() the tests have no card, so all three calls return KtErrorDeviceNotAvailable
// rather than touching a port.
TEST_F(Ussd, WithoutACardEveryCallIsRefused) {
    UssdReply reply;
    EXPECT_EQ(KtSendUssd("*100#", &reply), KtErrorDeviceNotAvailable);
    EXPECT_EQ(KtAnswerUssd("1", &reply), KtErrorDeviceNotAvailable);
    EXPECT_EQ(KtCancelUssd(), KtErrorDeviceNotAvailable);
}

}  // namespace
