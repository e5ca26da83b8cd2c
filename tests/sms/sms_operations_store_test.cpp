// SPDX-License-Identifier: GPL-2.0-or-later
// Reading, listing, deleting and the storage and service-centre queries
// against the simulated card's store.
#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cstring>

#include "kite/sms/sms_timestamp.h"
#include "sms_operations_card.h"

namespace {

using sms_test::kDeliver;
using sms_test::kDeliverLength;

class SmsStore : public sms_test::SmsCard {
  protected:
    void SetUp() override {
        SmsCard::SetUp();
        ASSERT_NO_FATAL_FAILURE(Ready());
    }
};

// ---- KtReadSmsMessage ---------------------------------------------------------------

TEST_F(SmsStore, ReadFillsEveryFieldOfTheRecord) {
    Store(3, 1, kDeliver);
    SmsRecord record;
    // Filling the record with 0xAB first makes any field KtReadSmsMessage leaves unwritten show up
    // as a wrong value rather than as a lucky zero.
    std::memset(&record, 0xAB, sizeof record);
    ASSERT_EQ(KtReadSmsMessage(3, &record), 0);
    EXPECT_EQ(record.stored, 1);
    EXPECT_EQ(record.index, 3);
    EXPECT_EQ(record.kind, SmsKindDeliver);
    EXPECT_EQ(record.status, 1);
    EXPECT_EQ(record.messageClass, 0);
    EXPECT_EQ(record.coding, SmsCoding7bit);
    // The expected time comes from the library's own conversion of the card's timestamp text, so
    // the check holds in whatever time zone the test runs.
    EXPECT_EQ(record.timestamp, TimestampToTime("02/08/26,19:37:41+20"));
    EXPECT_EQ(record.validityPeriod, 0);
    EXPECT_STREQ(record.number, "+31641600986");
    EXPECT_STREQ(record.serviceCenter, "+31624000000");
    EXPECT_STREQ(record.text, "How are you?");
    EXPECT_EQ(record.statusReportRequest, 0);
    // Exactly one read command goes to the card for index 3, with nothing sent before or after it.
    EXPECT_EQ(MessageCommands(), std::vector<std::string>{"AT+CMGR=3"});
}

TEST_F(SmsStore, ReadTakesTheNameFieldEmptyQuotedOrLeftOut) {
    // Three header shapes are tried: an empty name between commas, a quoted name that itself holds
    // a comma, and no name field at all. In each, the last number, 30, must be taken as the
    // length.
    for (const char* header : {"+CMGR: 1,,30", "+CMGR: 1,\"Anna, at home\",30", "+CMGR: 1,30"}) {
        SCOPED_TRACE(header);
        // Each round scripts a fresh answer for the same command: the header, then the PDU line,
        // then OK.
        sim.Script("AT+CMGR=3", {header, kDeliver}, "OK", 1);
        SmsRecord record;
        ASSERT_EQ(KtReadSmsMessage(3, &record), 0);
        EXPECT_EQ(record.status, 1);
        EXPECT_EQ(record.kind, SmsKindDeliver) << "the length 30 reached the decoder";
        EXPECT_STREQ(record.text, "How are you?");
    }
}

TEST_F(SmsStore, ARejectedPduStillReadsAsARecordOfKindZero) {
    // The extra "0" makes the PDU line one hex digit longer, and the decoder rejects it. The read
    // still succeeds, with stored and index filled and the kind set to SmsKindRejected.
    sim.Script("AT+CMGR=2", {"+CMGR: 0,,30", std::string(kDeliver) + "0"}, "OK", 1);
    SmsRecord record;
    ASSERT_EQ(KtReadSmsMessage(2, &record), 0);
    EXPECT_EQ(record.kind, SmsKindRejected);
    EXPECT_EQ(record.stored, 1);
    EXPECT_EQ(record.index, 2);
}

TEST_F(SmsStore, AnIndexTheCardDoesNotHaveIsItsError) {
    SmsRecord record;
    // The card holds nothing at 4, so its CMS error 321 comes back as KtCmsError(321). Negative
    // and largest indexes give the same result.
    EXPECT_EQ(KtReadSmsMessage(4, &record), KtCmsError(321));
    EXPECT_EQ(KtReadSmsMessage(-3, &record), KtCmsError(321));
    EXPECT_EQ(KtReadSmsMessage(INT_MAX, &record), KtCmsError(321));
    // Each index goes to the card exactly as written, -3 and 2147483647 included, with no range
    // check before sending.
    EXPECT_EQ(MessageCommands(),
              (std::vector<std::string>{"AT+CMGR=4", "AT+CMGR=-3", "AT+CMGR=2147483647"}));
}

// ---- KtListSmsMessages --------------------------------------------------------------

TEST_F(SmsStore, AnEmptyStorageListsAsNothing) {
    // The outputs start as a dummy pointer and count 9, so the test sees that an empty store
    // overwrites both, with null and 0.
    SmsRecord dummy;
    SmsRecord* list = &dummy;
    int count = 9;
    ASSERT_EQ(KtListSmsMessages(&list, &count), 0);
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(count, 0);
}

TEST_F(SmsStore, AListedMessageWithARejectedPduKeepsItsPlace) {
    // There are three entries: the second has a PDU the decoder rejects, and the third has a
    // quoted name and status 0.
    sim.Script("AT+CMGL=4",
               {"+CMGL: 1,1,,30", kDeliver, "+CMGL: 2,1,,30", std::string(kDeliver) + "0",
                "+CMGL: 3,0,\"Bob\",30", kDeliver},
               "OK", 1);
    SmsRecord* list = nullptr;
    int count = 0;
    ASSERT_EQ(KtListSmsMessages(&list, &count), 0);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(list[0].kind, SmsKindDeliver);
    // The rejected entry stays at its place in the list instead of being dropped, so the entries
    // after it keep their positions.
    EXPECT_EQ(list[1].kind, SmsKindRejected);
    EXPECT_EQ(list[1].index, 2);
    EXPECT_EQ(list[1].stored, 1);
    EXPECT_EQ(list[1].status, 1);
    EXPECT_EQ(list[2].kind, SmsKindDeliver);
    EXPECT_EQ(list[2].status, 0);
    // The list is handed out as one block that the caller owns and releases with KtFreeMemory.
    KtFreeMemory(list);
}

TEST_F(SmsStore, AListThatFailsHalfWayHandsOutNothing) {
    const std::string entry = "+CMGL: 1,1,,30";
    struct Row {
        const char* name;
        std::vector<std::string> lines;
        const char* final;
        KtResult expected;
    };
    // Each row breaks the listing at a different point, some after good entries were already
    // collected. Every failure must leave the list null and the count 0, and give the row's error.
    const Row rows[] = {
        {"card error after two",
         {entry, kDeliver, entry, kDeliver},
         "+CMS ERROR: 500",
         KtCmsError(500)},
        {"malformed second entry",
         {entry, kDeliver, "+CMGL: 2,x,,30", kDeliver},
         "OK",
         KtErrorUnexpectedAnswer},
        {"PDU line missing", {entry, kDeliver, entry}, "OK", KtErrorUnexpectedAnswer},
        {"foreign line",
         {entry, kDeliver, "+CMGR: 1,,30", kDeliver},
         "OK",
         KtErrorUnexpectedAnswer},
        {"plain error", {}, "ERROR", KtErrorAtError},
        {"equipment error", {entry, kDeliver}, "+CME ERROR: 3", KtCmeError(3)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        sim.Script("AT+CMGL=4", row.lines, row.final, 1);
        SmsRecord dummy;
        SmsRecord* list = &dummy;
        int count = 9;
        EXPECT_EQ(KtListSmsMessages(&list, &count), row.expected);
        // Records collected before the failure are not handed out.
        EXPECT_EQ(list, nullptr);
        EXPECT_EQ(count, 0);
    }
    // Nothing of the failed answers is left for the next command.
    Store(1, 1, kDeliver);
    SmsRecord* list = nullptr;
    int count = 0;
    // Only the one stored message is listed, so no line from the failed answers is read as part of
    // this answer.
    ASSERT_EQ(KtListSmsMessages(&list, &count), 0);
    EXPECT_EQ(count, 1);
    KtFreeMemory(list);
}

// ---- KtDeleteSmsMessage -------------------------------------------------------------

TEST_F(SmsStore, DeleteRemovesTheMessageAndRefusesAMissingPlace) {
    Store(2, 1, kDeliver);
    ASSERT_EQ(KtDeleteSmsMessage(2), 0);
    // Snapshot shows the simulated card's state; deleting the only stored message leaves the store
    // empty.
    EXPECT_TRUE(sim.Snapshot().sms.messages.empty());
    // Index 0 holds no message on the card, so the card's error is returned.
    EXPECT_EQ(KtDeleteSmsMessage(0), KtCmsError(321));
}

TEST_F(SmsStore, DeleteWaitsFiveSecondsForTheCard) {
    sim.Script("AT+CMGD=*", {}, "", 1);  // no final result
    const auto start = std::chrono::steady_clock::now();
    // With no final result scripted, the delete can only end by timing out.
    EXPECT_EQ(KtDeleteSmsMessage(2), KtErrorAnswerTimeout);
    const auto waited = std::chrono::steady_clock::now() - start;
    // The lower bound of 4.9 s shows the delete waits about five seconds. The upper bound of 9 s
    // fails if the 10 s default were used instead.
    EXPECT_GE(waited, std::chrono::milliseconds(4900));
    EXPECT_LT(waited, std::chrono::milliseconds(9000)) << "not the 10 s default";
}

// ---- KtGetSmsStorageState -----------------------------------------------------------

TEST_F(SmsStore, StorageStateIsThatOfTheReceivingStorage) {
    // Two stored messages with different statuses both count as used; the simulated storage holds
    // 20.
    Store(1, 1, kDeliver);
    Store(7, 0, kDeliver);
    int total = -1;
    int used = -1;
    ASSERT_EQ(KtGetSmsStorageState(&total, &used), 0);
    EXPECT_EQ(total, 20);
    EXPECT_EQ(used, 2);

    // With three storage groups in the answer, total and used come from the third, the receiving
    // storage: 25 and 5, not 20 and 3.
    sim.Script("AT+CPMS?", {"+CPMS: \"SM\",3,20,\"SM\",3,20,\"ME\",5,25"}, "OK", 1);
    ASSERT_EQ(KtGetSmsStorageState(&total, &used), 0);
    EXPECT_EQ(total, 25);
    EXPECT_EQ(used, 5);
}

TEST_F(SmsStore, AStorageAnswerWithoutThreeNamedGroupsIsUnexpected) {
    // Four bad answers: only two groups, unquoted storage names, no names at all, and a third
    // group that lacks its total.
    for (const char* answer :
         {"+CPMS: \"SM\",3,20,\"SM\",3,20", "+CPMS: \"SM\",3,20,SM,3,20,SM,5,25",
          "+CPMS: 3,20,3,20,5,25", "+CPMS: \"SM\",3,20,\"SM\",3,20,\"SM\",5"}) {
        SCOPED_TRACE(answer);
        sim.Script("AT+CPMS?", {answer}, "OK", 1);
        int total = -1;
        int used = -1;
        EXPECT_EQ(KtGetSmsStorageState(&total, &used), KtErrorUnexpectedAnswer);
        EXPECT_EQ(total, -1) << "written on success only";
        EXPECT_EQ(used, -1);
    }
}

// ---- KtGetSmsServiceCenter ----------------------------------------------------------

TEST_F(SmsStore, ServiceCentreIsCutToTheBuffer) {
    char buffer[16];
    std::memset(buffer, 'x', sizeof buffer);
    // A size of 8 leaves room for seven characters plus the terminator, so "+491710760000" is cut
    // to "+491710".
    ASSERT_EQ(KtGetSmsServiceCenter(buffer, 8), 0);
    EXPECT_STREQ(buffer, "+491710");
    EXPECT_EQ(buffer[8], 'x') << "nothing beyond the given size";

    // With all 16 bytes available, the full number and its terminator fit.
    ASSERT_EQ(KtGetSmsServiceCenter(buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "+491710760000");
}

TEST_F(SmsStore, AServiceCentreAnswerWithoutAQuotedNumberLeavesTheBufferEmpty) {
    // The number arrives without quotes, so the answer is refused.
    sim.Script("AT+CSCA?", {"+CSCA: 491710760000,145"}, "OK", 1);
    char buffer[16];
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(KtGetSmsServiceCenter(buffer, sizeof buffer), KtErrorUnexpectedAnswer);
    // All 16 bytes must be zero, so the buffer is cleared over its whole given size, not just at
    // its first byte.
    EXPECT_EQ(std::string(buffer, sizeof buffer), std::string(sizeof buffer, '\0'));
}

}  // namespace
