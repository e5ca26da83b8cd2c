// SPDX-License-Identifier: GPL-2.0-or-later
// "+CMT:" and "+CDS:": the header and the joined PDU are parsed, the PDU is
// handed to the decoder with the stated length, and the record the decoder
// builds travels in notification 14 or 15. The decoder is replaced here by
// a recording one, so the framing is tested apart from the PDU codec.
#include "kite/device/unsolicited_messages.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <vector>

#include "kite/communicator/card_info.h"
#include "kite/device/device.h"
#include "kite/device/status_report_record.h"
#include "kite/device/unsolicited.h"
#include "kite/device/unsolicited_table.h"
#include "kite/kite.h"
#include "kite/sms/sms_record.h"
#include "kite/transport/line.h"
#include "support/library_fixture.h"
#include "support/log_capture.h"
#include "support/test_seam.h"

namespace {

using GSM::Unsolicited::TemporaryMessageKind;

// One call seen by the recording decoder: the joined PDU, the length stated in the header, and the
// message kind.
struct DecoderCall {
    std::string pdu;
    int length;
    int kind;
};

// The decoder may run on the test thread or on the engine's receiving thread, so every access to
// gCalls goes through this mutex.
std::mutex gCallsMutex;
std::vector<DecoderCall> gCalls;

// Accepts every PDU except those starting with "BAD" (which are not of the
// expected kind); the record is a status-report record in both cases.
void* RecordingDecoder(const char* pdu, int length, TemporaryMessageKind kind,
                       const GSM::CardFacts&) {
    {
        std::lock_guard<std::mutex> lock(gCallsMutex);
        gCalls.push_back({pdu, length, kind});
    }
    // Throwing here stands for a decoder refusal; the handler then logs kFailedLine and drops the
    // message.
    if (std::strncmp(pdu, "BAD", 3) == 0) KtThrow(KtErrorBadSmsPdu);
    // Both kinds get the same record, since the notification test only checks that the data is
    // nonzero.
    return NewStatusReportRecord(7, "+4912345", 0);
}

std::vector<DecoderCall> Calls() {
    std::lock_guard<std::mutex> lock(gCallsMutex);
    return gCalls;
}

void ClearCalls() {
    std::lock_guard<std::mutex> lock(gCallsMutex);
    gCalls.clear();
}

// The exact line the handler logs when decoding throws; the wrong-kind test counts it three times.
const char kFailedLine[] =
    "Kt: Unsolicited::HandleUnsolicited(): Processing temporary message failed with 0x8400001b";

class TemporaryMessages : public LibraryWithCard {
  protected:
    void SetUp() override {
        LibraryWithCard::SetUp();
        ClearCalls();
        // Installed before plugging, so that no line reaches the library's own decoder. TearDown
        // passes nullptr so the recorder is not left installed.
        GSM::Unsolicited::SetTemporaryMessageDecoder(&RecordingDecoder);
        ASSERT_TRUE(PlugAndWaitFound());
        // The pause lets the plug's notifications arrive, so that Clear removes them.
        SleepMs(80);
        notifications.Clear();
    }
    void TearDown() override {
        GSM::Unsolicited::SetTemporaryMessageDecoder(nullptr);
        LibraryWithCard::TearDown();
    }

    // Same as the handler test's Feed, but without checking that a type was matched.
    static KtResult Feed(const std::string& text) {
        GSM::AnswerLine line(text.c_str());
        const int type = GSM::MatchUnsolicitedPrefix(text.c_str(), static_cast<int>(text.size()));
        try {
            GSM::Unsolicited::HandleUnsolicited(GSM::TheDevice(), line, type);
        } catch (KtResult code) {
            return code;
        }
        return 0;
    }

    static void UsePlatform(int platform) {
        ChangeTestCard([platform](PwCardInfo& record) { record.platform = platform; });
    }
};

}  // namespace

TEST_F(TemporaryMessages, HeaderFieldsAndJoinAreParsed) {
    struct Row {
        int platform;
        const char* line;
        KtResult raised;
        const char* pdu;  // null: the decoder is not called
        int length;
        int kind;
    };
    // A "+CDS:" header is the length alone, while "+CMT:" needs a comma before the length, with or
    // without a value in front. A header with no length, a missing comma or no ";" join is refused
    // before the decoder is called.
    const Row rows[] = {
        {2, "+CDS: 25;0791AB", 0, "0791AB", 25, GSM::Unsolicited::TemporaryMessageStatusReport},
        {2, "+CMT: ,23;0791CD", 0, "0791CD", 23, GSM::Unsolicited::TemporaryMessageDelivered},
        {2, "+CMT: 0,23;0791CD", 0, "0791CD", 23, GSM::Unsolicited::TemporaryMessageDelivered},
        {3, "+CMT: ,23 ;0791EF", 0, "0791EF", 23, GSM::Unsolicited::TemporaryMessageDelivered},
        // Platform-3 cards put a blank before the join, the others do not.
        {3, "+CMT: ,23;0791EF", KtErrorUnexpectedAnswer, nullptr, 0, 0},
        {2, "+CMT: ,23 ;0791EF", KtErrorUnexpectedAnswer, nullptr, 0, 0},
        {2, "+CMT: 23;0791", KtErrorUnexpectedAnswer, nullptr, 0, 0},
        {2, "+CDS: ;0791", KtErrorUnexpectedAnswer, nullptr, 0, 0},
        {2, "+CDS: 25", KtErrorUnexpectedAnswer, nullptr, 0, 0},
    };
    for (const Row& row : rows) {
        ClearCalls();
        // The platform is set per row because it decides whether a blank before ";" is required or
        // refused.
        UsePlatform(row.platform);
        EXPECT_EQ(Feed(row.line), row.raised) << row.line;
        const std::vector<DecoderCall> calls = Calls();
        if (row.pdu == nullptr) {
            EXPECT_TRUE(calls.empty()) << row.line;
            continue;
        }
        ASSERT_EQ(calls.size(), 1u) << row.line;
        EXPECT_EQ(calls[0].pdu, row.pdu);
        EXPECT_EQ(calls[0].length, row.length);
        EXPECT_EQ(calls[0].kind, row.kind);
    }
}

TEST_F(TemporaryMessages, RecordsTravelInTheirNotifications) {
    // Notifications follow the order of the lines: the status report arrives as EventStatusReport
    // and the delivered message as EventMessageReceived.
    EXPECT_EQ(Feed("+CDS: 25;0791AB"), 0);
    EXPECT_EQ(Feed("+CMT: ,23;0791CD"), 0);
    ASSERT_TRUE(notifications.WaitForEvents(2, std::chrono::milliseconds(1000)));
    const std::vector<RecordedEvent> events = notifications.Events();
    EXPECT_EQ(events[0].event, EventStatusReport);
    EXPECT_EQ(events[1].event, EventMessageReceived);
    EXPECT_NE(events[0].data, 0);
    EXPECT_NE(events[1].data, 0);
}

TEST_F(TemporaryMessages, EmptyPduAndDecoderRefusalAreLoggedAndDropped) {
    LogCapture log;
    // Both failures return 0: the handler logs and drops instead of throwing, and neither posts a
    // notification.
    EXPECT_EQ(Feed("+CMT: ,23;"), 0);
    EXPECT_TRUE(log.Contains("Kt: Unsolicited::HandleUnsolicited(): PDU is empty!"));
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ(Feed("+CDS: 25;BAD0"), 0);
    EXPECT_TRUE(log.Contains(kFailedLine));
    // The wait gives a late notification time to show up before the check that none arrived.
    SleepMs(100);
    EXPECT_TRUE(notifications.Events().empty());
}

TEST_F(TemporaryMessages, TheEngineJoinsHeaderAndPduAcrossAnEmptyLine) {
    // Raw bytes as the card sends them: the header, an empty line, then the PDU. The engine must
    // skip the empty line and join the PDU to the header with the length 23.
    sim.InjectRaw("\r\n+CMT: ,23\r\n\r\n0791AABB\r\n");
    ASSERT_TRUE(notifications.WaitForEvents(1, std::chrono::milliseconds(2000)));
    EXPECT_EQ(notifications.Events()[0].event, EventMessageReceived);
    const std::vector<DecoderCall> calls = Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].pdu, "0791AABB");
    EXPECT_EQ(calls[0].length, 23);
}

TEST(StatusReportRecord, RecipientIsCutTo21Characters) {
    // A 26-character number keeps its first 21 characters, and a null recipient becomes an empty
    // string.
    StatusReportRecord* record = NewStatusReportRecord(1234, "+1234567890123456789012345", 0x40);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->time, 1234);
    EXPECT_STREQ(record->recipient, "+12345678901234567890");
    EXPECT_EQ(record->status, 0x40);
    KtFreeMemory(record);
    record = NewStatusReportRecord(-1, nullptr, 0);
    ASSERT_NE(record, nullptr);
    EXPECT_STREQ(record->recipient, "");
    KtFreeMemory(record);
}

// ---- With the library's own decoder ---------------------------------------------------

namespace {

// A delivered message: from +31641600986, "How are you?", 30 TPDU octets.
const char kDeliverPdu[] =
    "07911326040000F0040B911346610089F60000208062917314080CC8F71D14969741F977FD07";
// A status report on a message to +31641600986: delivered (status 0), time
// stamp 02/08/26 19:37:41, 25 TPDU octets.
const char kStatusReportPdu[] = "0006010B911346610089F6208062917314082080629173150800";

std::mutex gRecordsMutex;
std::vector<StatusReportRecord> gReports;
std::vector<SmsRecord> gMessages;

// Keeps a copy of each record, then releases it as the receiver must.
void KeepRecords(int event, int* data) {
    {
        std::lock_guard<std::mutex> lock(gRecordsMutex);
        if (event == EventStatusReport) {
            // Records are copied by value before forwarding, so the tests can read them after the
            // forwarded call has handled the originals.
            gReports.push_back(*reinterpret_cast<StatusReportRecord*>(data));
        } else if (event == EventMessageReceived) {
            gMessages.push_back(*reinterpret_cast<SmsRecord*>(data));
        }
    }
    // Forwarding keeps the recorder's event list, which WaitForEvents relies on.
    NotificationLog::OnEvent(event, data);
}

class DecodedTemporaryMessages : public LibraryWithCard {
  protected:
    void SetUp() override {
        LibraryWithCard::SetUp();
        {
            std::lock_guard<std::mutex> lock(gRecordsMutex);
            gReports.clear();
            gMessages.clear();
        }
        // Replaces the callbacks so that every record passes through KeepRecords before it reaches
        // the recorder.
        ASSERT_EQ(KtSetCallbacks(&KeepRecords, &NotificationLog::OnError), 0);
        ASSERT_TRUE(PlugAndWaitFound());
        SleepMs(80);
        notifications.Clear();
    }
};

// The expected time is built by mktime in the machine's local zone with daylight saving off, so it
// matches a result computed the same way.
std::int32_t LocalTime(int year, int month, int day, int hour, int minute, int second) {
    std::tm time{};
    time.tm_year = year - 1900;
    time.tm_mon = month - 1;
    time.tm_mday = day;
    time.tm_hour = hour;
    time.tm_min = minute;
    time.tm_sec = second;
    time.tm_isdst = 0;
    return static_cast<std::int32_t>(std::mktime(&time));
}

}  // namespace

TEST_F(DecodedTemporaryMessages, StatusReportBecomesItsRecord) {
    // The header states a length of 25, the one the comment gives for this PDU.
    sim.UnsolicitedWithData("+CDS: 25", kStatusReportPdu);
    ASSERT_TRUE(notifications.WaitForEvents(1, std::chrono::milliseconds(2000)));
    std::lock_guard<std::mutex> lock(gRecordsMutex);
    ASSERT_EQ(gReports.size(), 1u);
    EXPECT_STREQ(gReports[0].recipient, "+31641600986");
    EXPECT_EQ(gReports[0].status, 0);
    EXPECT_EQ(gReports[0].time, LocalTime(2002, 8, 26, 19, 37, 41));
}

TEST_F(DecodedTemporaryMessages, DeliveredMessageBecomesAMessageRecord) {
    sim.UnsolicitedWithData("+CMT: ,30", kDeliverPdu);
    ASSERT_TRUE(notifications.WaitForEvents(1, std::chrono::milliseconds(2000)));
    std::lock_guard<std::mutex> lock(gRecordsMutex);
    ASSERT_EQ(gMessages.size(), 1u);
    // A temporary message is not kept in storage, so both stored and index read 0.
    EXPECT_EQ(gMessages[0].stored, 0);
    EXPECT_EQ(gMessages[0].index, 0);
    EXPECT_EQ(gMessages[0].kind, SmsKindDeliver);
    EXPECT_STREQ(gMessages[0].number, "+31641600986");
    EXPECT_STREQ(gMessages[0].serviceCenter, "+31624000000");
    EXPECT_STREQ(gMessages[0].text, "How are you?");
}

TEST_F(DecodedTemporaryMessages, AMessageOfTheWrongKindRaisesNoNotification) {
    LogCapture log;
    // A deliver PDU under "+CDS:", a status report under "+CMT:", and a PDU cut short must each
    // log kFailedLine and post nothing.
    sim.UnsolicitedWithData("+CDS: 30", kDeliverPdu);
    sim.UnsolicitedWithData("+CMT: ,25", kStatusReportPdu);
    sim.UnsolicitedWithData("+CMT: ,30", "07911326040000F0040B91");  // cut short
    ASSERT_TRUE(
        WaitUntil([&] { return log.Count(kFailedLine) == 3; }, std::chrono::milliseconds(2000)));
    SleepMs(100);
    EXPECT_TRUE(notifications.Events().empty());
}
