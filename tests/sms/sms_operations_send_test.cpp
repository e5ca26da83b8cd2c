// SPDX-License-Identifier: GPL-2.0-or-later
// Writing and sending: what arrives in the simulated card's store or outbox
// is read back by an independent decoder (gammu) as the record that was
// given; the newest platform gets the data in pieces.
#include <gtest/gtest.h>

#include <cstring>
#include <mutex>

#include "gammu_oracle.h"
#include "kite/frame/log.h"
#include "kite/sms/pdu_encoder.h"
#include "sms_operations_card.h"
#include "support/installed_dependency.h"

namespace {

using sms_test::Outgoing;

const char* const kGammuCoding[] = {"Default_No_Compression", "8bit", "Unicode_No_Compression"};

class SmsSubmit : public sms_test::SmsCard {
  protected:
    // gammu reads the PDU the card holds as the record it came from.
    static void ExpectGammuReads(const std::string& pdu, const SmsRecord& record,
                                 const char* number) {
        const OracleRun decoded = RunGammuOracle({"decode", pdu});
        if (!decoded.available) {
            KITE_REQUIRE_INSTALLED(false, "python3-gammu (/usr/bin/python3 -c 'import gammu')");
        }
        EXPECT_EQ(decoded.fields.at("type"), "Submit");
        EXPECT_EQ(decoded.fields.at("smsc"), record.serviceCenter);
        EXPECT_EQ(decoded.fields.at("number"), number);
        EXPECT_EQ(decoded.fields.at("coding"), kGammuCoding[record.coding]);
        EXPECT_EQ(decoded.fields.at("class"), std::to_string(record.messageClass - 1));
        EXPECT_EQ(decoded.fields.at("text"), Hex(record.text));
    }

    // The octet after the service-centre part.
    static int FirstOctet(const std::string& pdu) {
        const size_t at = 2 + 2 * std::stoul(pdu.substr(0, 2), nullptr, 16);
        return static_cast<int>(std::stoul(pdu.substr(at, 2), nullptr, 16));
    }
};

struct SubmitRow {
    const char* number;
    const char* gammuNumber;
    int coding;
    int messageClass;
    int report;
    const char* text;  // ASCII, the same in every locale
};

const SubmitRow kRows[] = {
    {"+49 (171) 555-1234", "+491715551234", SmsCoding7bit, 0, 0, "Meet at {10} [room 3]"},
    {"0800-FLOWERS", "08003569377", SmsCodingUcs2, 2, 1, "Flowers at noon"},
    {"+4917", "+4917", SmsCoding8bit, 4, 0, "data"},
};

SmsRecord RecordOf(const SubmitRow& row) {
    SmsRecord record = Outgoing(row.number, row.text);
    record.coding = row.coding;
    record.messageClass = row.messageClass;
    record.statusReportRequest = row.report;
    record.validityPeriod = 0xA7;
    return record;
}

TEST_F(SmsSubmit, AWrittenMessageIsStoredAsGivenAndReadsBack) {
    ASSERT_NO_FATAL_FAILURE(Ready());
    for (const SubmitRow& row : kRows) {
        SCOPED_TRACE(row.text);
        SmsRecord record = RecordOf(row);
        record.index = -7;
        ASSERT_EQ(KtWriteSmsMessage(&record), 0);
        const auto& stored = sim.Snapshot().sms.messages;
        ASSERT_EQ(stored.count(record.index), 1u) << "index " << record.index;
        EXPECT_EQ(stored.at(record.index).status, 2) << "stored unsent";
        ExpectGammuReads(stored.at(record.index).pdu, record, row.gammuNumber);
        EXPECT_EQ(FirstOctet(stored.at(record.index).pdu) & 0x20, row.report ? 0x20 : 0);

        SmsRecord back;
        ASSERT_EQ(KtReadSmsMessage(record.index, &back), 0);
        EXPECT_EQ(back.kind, SmsKindSubmit);
        EXPECT_EQ(back.status, 2);
        EXPECT_EQ(back.coding, row.coding);
        EXPECT_EQ(back.messageClass, row.messageClass);
        EXPECT_STREQ(back.number, row.gammuNumber);
        EXPECT_STREQ(back.serviceCenter, "+491710760000");
        EXPECT_STREQ(back.text, row.text);
    }
    // One after the other in the lowest free places.
    EXPECT_EQ(sim.Snapshot().sms.messages.size(), 3u);
}

TEST_F(SmsSubmit, ASentMessageLeavesAsGivenAndTheRecordStaysAsItWas) {
    ASSERT_NO_FATAL_FAILURE(Ready());
    for (const SubmitRow& row : kRows) {
        SCOPED_TRACE(row.text);
        const SmsRecord record = RecordOf(row);
        SmsRecord copy = record;
        ASSERT_EQ(KtSendSmsMessage(&copy), 0);
        EXPECT_EQ(std::memcmp(&copy, &record, sizeof record), 0);
        const std::string sent = sim.Snapshot().sms.sent.back();
        ExpectGammuReads(sent, record, row.gammuNumber);
        EXPECT_EQ(FirstOctet(sent) & 0x20, row.report ? 0x20 : 0);
    }
    EXPECT_TRUE(sim.Snapshot().sms.messages.empty()) << "sending stores nothing";
}

TEST_F(SmsSubmit, TheLengthOnTheCommandLineIsThatOfTheMessageWithoutTheServiceCentre) {
    ASSERT_NO_FATAL_FAILURE(Ready());
    SmsRecord record = Outgoing("+491715551234", "Hi there");
    ASSERT_EQ(KtSendSmsMessage(&record), 0);
    // gammu builds this message byte for byte the same.
    const std::string pdu = "079194710167000011000C9194715155214300000008C834888E2ECBCB";
    EXPECT_EQ(MessageCommands(), (std::vector<std::string>{"AT+CMGS=21", "PDU:" + pdu}));
}

// Text, number and service centre reach the card only as hexadecimal data:
// nothing in a record can end the command line or the data early.
TEST_F(SmsSubmit, NothingInARecordReachesTheCardAsACommand) {
    ASSERT_NO_FATAL_FAILURE(Ready());
    SmsRecord record = Outgoing("+4917\r\nAT+CFUN=0\r\n", "ok\x1A\r\nAT+CMGD=1\x1B\"");
    std::strcpy(record.serviceCenter, "+49\x1A;+CFUN=0");
    record.coding = SmsCoding8bit;
    // A number that would be cut is refused whole, before anything is sent.
    EXPECT_EQ(KtSendSmsMessage(&record), KtErrorInvalidArgument);
    EXPECT_EQ(KtWriteSmsMessage(&record), KtErrorInvalidArgument);
    EXPECT_TRUE(MessageCommands().empty());
    std::strcpy(record.number, "+4917");
    ASSERT_EQ(KtSendSmsMessage(&record), 0);
    ASSERT_EQ(KtWriteSmsMessage(&record), 0);
    const std::vector<std::string> commands = MessageCommands();
    ASSERT_EQ(commands.size(), 4u);
    EXPECT_EQ(commands[0].rfind("AT+CMGS=", 0), 0u);
    EXPECT_EQ(commands[2].rfind("AT+CMGW=", 0), 0u);
    for (const std::string& data : {commands[1], commands[3]}) {
        EXPECT_EQ(data.find_first_not_of("0123456789ABCDEF", 4), std::string::npos) << data;
    }
    EXPECT_EQ(sim.CountCommands("AT+CFUN=*"), 0);
    EXPECT_EQ(sim.Snapshot().sms.messages.size(), 1u);
}

// ---- The newest platform: the data in pieces -----------------------------------------

std::mutex gWritesMutex;
std::vector<std::string> gWrites;

// The bytes of each write to the port, as the port log shows them.
void CollectWrites(int, const char* line) {
    const char* at = std::strstr(line, "Kt: Modem write: [");
    if (at == nullptr) return;
    std::string bytes = at + std::strlen("Kt: Modem write: [");
    if (!bytes.empty() && bytes.back() == ']') bytes.pop_back();
    std::lock_guard<std::mutex> lock(gWritesMutex);
    gWrites.push_back(bytes);
}

class PortWrites {
  public:
    PortWrites() : wasLogging_(KtIsLogging()) {
        std::lock_guard<std::mutex> lock(gWritesMutex);
        gWrites.clear();
        KtSetLogObserver(&CollectWrites);
        KtSetLogging(true);
    }
    ~PortWrites() {
        KtSetLogging(wasLogging_);
        KtSetLogObserver(nullptr);
    }
    // The writes after the one that began with prefix, that one included.
    std::vector<std::string> From(const std::string& prefix) const {
        std::lock_guard<std::mutex> lock(gWritesMutex);
        for (size_t i = 0; i < gWrites.size(); ++i) {
            if (gWrites[i].rfind(prefix, 0) == 0) {
                return std::vector<std::string>(gWrites.begin() + i, gWrites.end());
            }
        }
        return {};
    }

  private:
    bool wasLogging_;
};

// 117 septets of text give a PDU of 250 hexadecimal digits.
SmsRecord LongRecord() {
    return Outgoing("+491715551234", std::string(117, 'p').c_str());
}

TEST_F(SmsSubmit, PlatformThreeGetsTheDataInPiecesOf120DigitsThenCtrlZ) {
    ASSERT_NO_FATAL_FAILURE(Ready(3));
    const SmsRecord record = LongRecord();
    const std::string pdu = EncodeSubmit(MessageFromRecord(record), nullptr).CStr();
    ASSERT_EQ(pdu.size(), 250u);

    PortWrites writes;
    ASSERT_EQ(KtSendSmsMessage(&record), 0);
    const std::vector<std::string> sent = writes.From("AT+CMGS=");
    ASSERT_EQ(sent.size(), 5u);
    EXPECT_EQ(sent[1], pdu.substr(0, 120));
    EXPECT_EQ(sent[2], pdu.substr(120, 120));
    EXPECT_EQ(sent[3], pdu.substr(240));
    EXPECT_EQ(sent[4], "\x1A");
    EXPECT_EQ(sim.Snapshot().sms.sent.back(), pdu);

    // Half a second after each piece.
    const std::vector<cardsim::TranscriptEntry> transcript = sim.Transcript();
    int64_t command = -1;
    int64_t data = -1;
    for (const cardsim::TranscriptEntry& entry : transcript) {
        if (entry.text.rfind("AT+CMGS=", 0) == 0) command = entry.atMs;
        if (entry.text.rfind("PDU:", 0) == 0) data = entry.atMs;
    }
    EXPECT_GE(data - command, 1450);
}

TEST_F(SmsSubmit, OtherCardsGetTheDataAndCtrlZInOneWrite) {
    ASSERT_NO_FATAL_FAILURE(Ready(1));
    SmsRecord record = LongRecord();
    const std::string pdu = EncodeSubmit(MessageFromRecord(record), nullptr).CStr();
    PortWrites writes;
    ASSERT_EQ(KtWriteSmsMessage(&record), 0);
    EXPECT_EQ(writes.From("AT+CMGW="), (std::vector<std::string>{"AT+CMGW=117\r\n", pdu + "\x1A"}));
    EXPECT_EQ(record.index, 0) << "the card's first place";
}

// ---- Failures the card reports ----------------------------------------------------------

TEST_F(SmsSubmit, TheCardsRefusalsAreReturned) {
    ASSERT_NO_FATAL_FAILURE(Ready());
    SmsRecord record = Outgoing("+4917", "x");

    sim.Edit([](cardsim::CardState& s) { s.sms.capacity = 1; });
    ASSERT_EQ(KtWriteSmsMessage(&record), 0);
    EXPECT_EQ(KtWriteSmsMessage(&record), KtCmsError(322)) << "storage full";
    EXPECT_EQ(KtSendStoredSmsMessage(record.index + 1), KtCmsError(321)) << "nothing there";

    sim.Edit([](cardsim::CardState& s) { s.sms.sendFailure = 500; });
    EXPECT_EQ(KtSendSmsMessage(&record), KtCmsError(500)) << "refused after the data";
    EXPECT_EQ(KtSendStoredSmsMessage(record.index), KtCmsError(500));
    sim.Edit([](cardsim::CardState& s) { s.sms.sendFailure = 0; });
    sim.SetCoverage(false);
    EXPECT_EQ(KtSendSmsMessage(&record), KtCmsError(331)) << "no network";
    EXPECT_EQ(KtSendStoredSmsMessage(record.index), KtCmsError(331));
    sim.SetCoverage(true);

    // A card that takes the data but does not say what became of it (the
    // exact command, so that it comes before the card's own "+CMGS=*").
    int length = 0;
    EncodeSubmit(MessageFromRecord(record), &length);
    sim.AddCommand("+CMGS=" + std::to_string(length),
                   [](cardsim::Card&, const cardsim::Request&, cardsim::Reply& reply) {
                       reply.Prompt([](cardsim::Card&, const std::string&, cardsim::Reply&) {});
                   });
    EXPECT_EQ(KtSendSmsMessage(&record), KtErrorUnexpectedAnswer);
}

}  // namespace
