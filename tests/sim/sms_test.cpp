// SPDX-License-Identifier: GPL-2.0-or-later
// The card's message store: listing, reading, writing and sending with the
// "> " prompt (also when the PDU comes in pieces), deleting, storage state,
// service centre, announcements and two-line deliveries, and the failures.
#include "sim/lib/message_store.h"
#include "tests/sim/card_fixture.h"

using namespace cardsim;

namespace {

// A received message ("How are you?") with an eight-octet service-centre part: 30 TPDU octets.
const char kDeliver[] =
    "07911326040000F0040B911346610089F60000208062917314080CC8F71D14969741F977FD07";
// A message to send without a service-centre address: 17 TPDU octets.
const char kSubmit[] = "0001000B911346610089F60000044F79D80D";

// The fixture clears the PIN lock before the base SetUp, the same edit-before-plug order
// AnswersTheSetUpSequence uses. It then routes new messages as +CMTI announcements and selects PDU
// mode.
class SmsTest : public CardTest {
  protected:
    void SetUp() override {
        sim.Edit([](CardState& s) { s.sim.pinLock = false; });
        CardTest::SetUp();
        Quiet();
        ASSERT_EQ(Ask("AT+CNMI=2,1,0,1;+CMGF=0"), Lines{"OK"});
    }

    // Sends a command that prompts, then the data as given, and returns the answer.
    Lines WithData(const std::string& command, const std::vector<std::string>& pieces) {
        host->Send(command + "\r\n");
        // ReadUntil returns what arrived within 300 ms. Anything other than exactly the prompt
        // means the card answered instead of prompting.
        std::string prompt = host->ReadUntil("\r\n> ", 300);
        if (prompt != "\r\n> ") {
            // The leading CRLF is dropped when the text is longer than two characters, and only
            // the first line is kept, so a refusal comes back as a single line.
            std::string rest = prompt.size() > 2 ? prompt.substr(2) : prompt;
            return Lines{rest.substr(0, rest.find("\r\n"))};  // refused before the prompt
        }
        // The pieces are written 2 ms apart so that the card sees separate writes and has to put
        // the PDU together itself.
        for (const std::string& piece : pieces) {
            host->Send(piece);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        Lines answer;
        // At most ten lines are read. A read shorter than two characters ends the loop, blank
        // lines are skipped, and the final result line stops the read.
        for (int i = 0; i < 10; ++i) {
            std::string line = host->ReadUntil("\r\n");
            if (line.size() < 2) break;
            line.resize(line.size() - 2);
            if (line.empty()) continue;
            answer.push_back(line);
            if (IsFinal(line)) break;
        }
        return answer;
    }
};

}  // namespace

// TpduLength counts the octets after the service-centre part, whose length is the first octet plus
// that octet itself. kSubmit has 36 digits, which is 18 octets, less 1 gives 17. kDeliver has 38
// octets, less 8 gives 30. Any malformed PDU gives -1. PduFits accepts only a stated length equal
// to that count.
TEST(SimMessageStore, PduLengths) {
    EXPECT_EQ(TpduLength(kDeliver), 30);
    EXPECT_EQ(TpduLength(kSubmit), 17);
    EXPECT_EQ(TpduLength("00"), -1);        // nothing after the service-centre part
    EXPECT_EQ(TpduLength("0001F"), -1);     // half an octet
    EXPECT_EQ(TpduLength("07911326"), -1);  // service-centre part longer than the PDU
    EXPECT_EQ(TpduLength("00XY"), -1);
    EXPECT_TRUE(PduFits(kSubmit, 17));
    EXPECT_FALSE(PduFits(kSubmit, 18));
}

TEST_F(SmsTest, ReceivedMessagesAreAnnouncedListedReadAndDeleted) {
    // New messages take the lowest free index, and each one is announced with storage and index.
    EXPECT_EQ(sim.ReceiveMessage(kDeliver), 1);
    EXPECT_EQ(Reports(), Lines{"+CMTI: \"SM\",1"});
    EXPECT_EQ(sim.ReceiveMessage(kDeliver, 1), 2);
    EXPECT_EQ(Reports(), Lines{"+CMTI: \"SM\",2"});
    EXPECT_EQ(Ask("AT+CPMS?"), (Lines{"+CPMS: \"SM\",2,20,\"SM\",2,20,\"SM\",2,20", "OK"}));
    // Listing with stat 0 shows only unread messages. The later AT+CMGL=4 shows that this listing
    // turned message 1 to status 1.
    EXPECT_EQ(Ask("AT+CMGL=0"), (Lines{"+CMGL: 1,0,,30", kDeliver, "OK"}));
    EXPECT_EQ(Ask("AT+CMGL=4"),
              (Lines{"+CMGL: 1,1,,30", kDeliver, "+CMGL: 2,1,,30", kDeliver, "OK"}));
    EXPECT_EQ(Ask("AT+CMGR=2"), (Lines{"+CMGR: 1,,30", kDeliver, "OK"}));
    EXPECT_EQ(Ask("AT+CMGD=1"), Lines{"OK"});
    // Reading a deleted slot, deleting index 0 and deleting 21 (past capacity 20) each fail with
    // 321.
    EXPECT_EQ(Ask("AT+CMGR=1"), Lines{"+CMS ERROR: 321"});
    EXPECT_EQ(Ask("AT+CMGD=0"), Lines{"+CMS ERROR: 321"});
    EXPECT_EQ(Ask("AT+CMGD=21"), Lines{"+CMS ERROR: 321"});
    EXPECT_EQ(Ask("AT+CMGL=4"), (Lines{"+CMGL: 2,1,,30", kDeliver, "OK"}));

    ASSERT_EQ(Ask("AT+CNMI=2,0,0,0"), Lines{"OK"});
    // Slot 1 is free again, so the message lands there. With routing off, no +CMTI follows.
    EXPECT_EQ(sim.ReceiveMessage(kDeliver), 1);
    EXPECT_TRUE(Reports().empty());  // stored quietly when not routed
}

TEST_F(SmsTest, WritesWithThePromptAlsoInPieces) {
    // The same PDU is written whole and then split into pieces of 10, 20 and 6 digits. Both writes
    // are stored.
    EXPECT_EQ(WithData("AT+CMGW=17", {std::string(kSubmit) + "\x1A"}), (Lines{"+CMGW: 1", "OK"}));
    std::string pdu = kSubmit;
    EXPECT_EQ(
        WithData("AT+CMGW=17", {pdu.substr(0, 10), pdu.substr(10, 20), pdu.substr(30), "\x1A"}),
        (Lines{"+CMGW: 2", "OK"}));
    EXPECT_EQ(Ask("AT+CMGL=4"),
              (Lines{"+CMGL: 1,2,,17", kSubmit, "+CMGL: 2,2,,17", kSubmit, "OK"}));
    auto t = sim.Transcript();
    // The transcript entry before the last holds the PDU text as the card assembled it from the
    // pieces.
    EXPECT_EQ(t[t.size() - 2].text, std::string("PDU:") + kSubmit);
    // A stated length that does not match, garbage, and ESC.
    EXPECT_EQ(WithData("AT+CMGW=18", {std::string(kSubmit) + "\x1A"}), Lines{"+CMS ERROR: 304"});
    EXPECT_EQ(WithData("AT+CMGW=3", {"ZZ\x1A"}), Lines{"+CMS ERROR: 304"});
    EXPECT_EQ(WithData("AT+CMGW=17", {std::string(kSubmit) + "\x1B"}), Lines{"OK"});
    EXPECT_EQ(Ask("AT+CMGW=0"), Lines{"+CMS ERROR: 304"});
    EXPECT_EQ(Ask("AT+CPMS?"), (Lines{"+CPMS: \"SM\",2,20,\"SM\",2,20,\"SM\",2,20", "OK"}));
}

TEST_F(SmsTest, StorageFull) {
    // With capacity 1, one write fills the store. A further write fails with 322, and a received
    // message is rejected with -1 and is not announced.
    sim.Edit([](CardState& s) { s.sms.capacity = 1; });
    EXPECT_EQ(WithData("AT+CMGW=17", {std::string(kSubmit) + "\x1A"}), (Lines{"+CMGW: 1", "OK"}));
    EXPECT_EQ(WithData("AT+CMGW=17", {std::string(kSubmit) + "\x1A"}), Lines{"+CMS ERROR: 322"});
    EXPECT_EQ(sim.ReceiveMessage(kDeliver), -1);
    EXPECT_TRUE(Reports().empty());
}

TEST_F(SmsTest, SendsNewAndStoredMessages) {
    // Sending a new message and sending a stored one draw from one reference counter, 1 then 2.
    // After sending, the stored message is listed with status 3.
    EXPECT_EQ(WithData("AT+CMGS=17", {std::string(kSubmit) + "\x1A"}), (Lines{"+CMGS: 1", "OK"}));
    ASSERT_EQ(WithData("AT+CMGW=17", {std::string(kSubmit) + "\x1A"}), (Lines{"+CMGW: 1", "OK"}));
    EXPECT_EQ(Ask("AT+CMSS=1"), (Lines{"+CMSS: 2", "OK"}));
    EXPECT_EQ(Ask("AT+CMGL=3"), (Lines{"+CMGL: 1,3,,17", kSubmit, "OK"}));
    EXPECT_EQ(Ask("AT+CMSS=5"), Lines{"+CMS ERROR: 321"});
    // Both sends are recorded in order in the simulator state.
    EXPECT_EQ(sim.Snapshot().sms.sent, (std::vector<std::string>{kSubmit, kSubmit}));

    sim.Edit([](CardState& s) { s.sms.sendFailure = 500; });
    // A nonzero sendFailure is passed through as the +CMS ERROR code.
    EXPECT_EQ(WithData("AT+CMGS=17", {std::string(kSubmit) + "\x1A"}), Lines{"+CMS ERROR: 500"});
    sim.Edit([](CardState& s) { s.sms.sendFailure = 0; });
    sim.SetCoverage(false);
    // The registration reports from the coverage loss are drained first. Without coverage, both
    // send paths fail with 331.
    Reports();
    EXPECT_EQ(WithData("AT+CMGS=17", {std::string(kSubmit) + "\x1A"}), Lines{"+CMS ERROR: 331"});
    EXPECT_EQ(Ask("AT+CMSS=1"), Lines{"+CMS ERROR: 331"});
}

TEST_F(SmsTest, ServiceCentreAndModes) {
    EXPECT_EQ(Ask("AT+CSCA?"), (Lines{"+CSCA: \"+491710760000\",145", "OK"}));
    EXPECT_EQ(Ask("AT+CSCA=\"+3312345\",145"), Lines{"OK"});
    EXPECT_EQ(Ask("AT+CSCA?"), (Lines{"+CSCA: \"+3312345\",145", "OK"}));
    // Only PDU mode and SM storage are accepted. Text mode and ME storage both give 303.
    EXPECT_EQ(Ask("AT+CMGF=1"), Lines{"+CMS ERROR: 303"});
    // Setting storage answers used and total counts for each of the three memories, here 0 of 20
    // each.
    EXPECT_EQ(Ask("AT+CPMS=\"SM\",\"SM\",\"SM\""), (Lines{"+CPMS: 0,20,0,20,0,20", "OK"}));
    EXPECT_EQ(Ask("AT+CPMS=\"ME\""), Lines{"+CMS ERROR: 303"});
}

TEST_F(SmsTest, DeliversMessagesAndReportsOnTwoLines) {
    sim.DeliverMessage(kDeliver);
    // A direct delivery comes as two lines: a +CMT header with an empty alpha field and the TPDU
    // length, then the PDU.
    EXPECT_EQ(Reports(), (Lines{"+CMT: ,30", kDeliver}));
    sim.Edit([](CardState& s) { s.sms.cmtSpace = true; });
    sim.DeliverMessage(kDeliver);
    // cmtSpace adds one trailing space to the header line.
    EXPECT_EQ(Reports(), (Lines{"+CMT: ,30 ", kDeliver}));
    sim.DeliverStatusReport(kSubmit);
    // A status report uses +CDS with only the TPDU length before the PDU line.
    EXPECT_EQ(Reports(), (Lines{"+CDS: 17", kSubmit}));
}
