// SPDX-License-Identifier: GPL-2.0-or-later
#include "kite/sms/sms_record.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "kite/sms/pdu_encoder.h"
#include "kite/sms/sms_address.h"
#include "kite/sms/sms_timestamp.h"

namespace {

const char kDeliver[] = "07917283010010F5040BC87238880900F10000993092516195800AE8329BFD4697D9EC37";
constexpr int kDeliverLength = 28;

// Fills the record with 0xAB, then calls FillRecord. The defaults stand for a stored message at
// index 4 with status 1.
SmsRecord Filled(const char* pdu, int length, int stored = 1, int index = 4, int status = 1) {
    SmsRecord record;
    std::memset(&record, 0xAB, sizeof record);  // every field must be written
    FillRecord(stored, index, pdu, length, status, &record);
    return record;
}

TEST(FillRecord, StoredDeliver) {
    const SmsRecord r = Filled(kDeliver, kDeliverLength);
    EXPECT_EQ(r.stored, 1);
    EXPECT_EQ(r.index, 4);
    EXPECT_EQ(r.kind, SmsKindDeliver);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.messageClass, 0);
    EXPECT_EQ(r.coding, SmsCoding7bit);
    EXPECT_EQ(r.timestamp, TimestampToTime("99/03/29,15:16:59+08"));
    // This guards that the expected value is not the -1 that TimestampToTime gives on failure,
    // since matching failures would pass the line above.
    EXPECT_NE(r.timestamp, -1);
    EXPECT_EQ(r.validityPeriod, 0);
    EXPECT_STREQ(r.number, "27838890001");
    EXPECT_STREQ(r.serviceCenter, "+27381000015");
    EXPECT_STREQ(r.text, "hellohello");
    EXPECT_EQ(r.statusReportRequest, 0);
}

TEST(FillRecord, DirectDeliveryHasNoStorage) {
    // Stored 0, index 0 and status 0 are the values of a message that was not kept in storage; the
    // PDU still decodes as a deliver.
    const SmsRecord r = Filled(kDeliver, kDeliverLength, 0, 0, 0);
    EXPECT_EQ(r.stored, 0);
    EXPECT_EQ(r.index, 0);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.kind, SmsKindDeliver);
}

// A status report gives SmsKindOther with a timestamp of 0, not -1, and an empty text, while its
// number is still filled.
TEST(FillRecord, StatusReportHasNoTimeValue) {
    const SmsRecord r =
        Filled("079194710167000006420B916407281553F8803021412563408030214135040A00", 25);
    EXPECT_EQ(r.kind, SmsKindOther);
    EXPECT_EQ(r.timestamp, 0);
    EXPECT_STREQ(r.number, "+46708251358");
    EXPECT_STREQ(r.text, "");
}

TEST(FillRecord, RejectedPduStillGivesARecord) {
    // Seven hex digits with length 3 are rejected. The caller's stored, index and status still
    // land in the record, and every text field is empty.
    const SmsRecord r = Filled("0011000", 3, 1, 9, 3);
    EXPECT_EQ(r.kind, SmsKindRejected);
    EXPECT_EQ(r.stored, 1);
    EXPECT_EQ(r.index, 9);
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.timestamp, 0);
    EXPECT_STREQ(r.number, "");
    EXPECT_STREQ(r.serviceCenter, "");
    EXPECT_STREQ(r.text, "");
}

TEST(FillRecord, NullArgumentsChangeNothing) {
    SmsRecord record;
    std::memset(&record, 0xAB, sizeof record);
    // With a null PDU, every byte stays 0xAB. The call with a null record must return without
    // touching memory.
    FillRecord(1, 1, nullptr, 10, 0, &record);
    for (size_t i = 0; i < sizeof record; ++i) {
        ASSERT_EQ(reinterpret_cast<unsigned char*>(&record)[i], 0xAB);
    }
    FillRecord(1, 1, kDeliver, kDeliverLength, 0, nullptr);
}

TEST(FillRecord, LongestFieldsFitTheirArrays) {
    // 25 digits announced (20 kept) and 160 characters of 8-bit text.
    const std::string pdu =
        "00"
        "04"
        "19"
        "91" +
        std::string(24, '7') +
        "F7"
        "00"
        "04"
        "80302141256300"
        "A0" +
        std::string(320, '4') + "";
    // The string has 374 hex digits, which is 187 octets; the length passed leaves out the first
    // octet, giving 186.
    const SmsRecord r = Filled(pdu.c_str(), static_cast<int>(pdu.size() / 2) - 1);
    EXPECT_EQ(r.kind, SmsKindDeliver);
    // Of the 25 digits announced, the record keeps 20 after the plus, so the number array is never
    // overrun.
    EXPECT_STREQ(r.number, ("+" + std::string(20, '7')).c_str());
    EXPECT_EQ(std::string(r.text), std::string(160, 'D'));
}

TEST(MessageFromRecord, CleansUpTheRecord) {
    SmsRecord record{};
    std::strcpy(record.number, "+49 (171) 555-1234");
    std::strcpy(record.serviceCenter, "+49 171 0760000");
    std::strcpy(record.text, "hello");
    record.coding = SmsCoding8bit;
    record.messageClass = 2;
    record.validityPeriod = 0xA7;
    record.statusReportRequest = 5;
    // MessageFromRecord drops blanks, parentheses and dashes from both numbers and makes the
    // message a submit. It turns a statusReportRequest of 5 into 1.
    const SmsMessage m = MessageFromRecord(record);
    EXPECT_EQ(m.kind, SmsKindSubmit);
    EXPECT_STREQ(m.number.CStr(), "+491715551234");
    EXPECT_STREQ(AddressToText(m.serviceCenter).CStr(), "+491710760000");
    EXPECT_STREQ(m.text, "hello");
    EXPECT_EQ(m.coding, SmsCoding8bit);
    EXPECT_EQ(m.messageClass, 2);
    EXPECT_EQ(m.validityPeriod, 0xA7);
    EXPECT_EQ(m.statusReportRequest, 1);
}

TEST(MessageFromRecord, UnterminatedFieldsStayInTheirArrays) {
    SmsRecord record;
    // With every byte set to '7', no text field of the record has a terminator. Coding is then set
    // to 0 so that it holds a plain value.
    std::memset(&record, '7', sizeof record);
    record.coding = 0;
    const SmsMessage m = MessageFromRecord(record);
    EXPECT_STREQ(m.number.CStr(), std::string(20, '7').c_str());  // 22 typed, 20 kept
    EXPECT_EQ(std::string(m.text), std::string(160, '7'));
    int length = 0;
    // The copied fields are still usable, since the message encodes to a non-empty PDU.
    EXPECT_FALSE(EncodeSubmit(m, &length).IsEmpty());
}

}  // namespace
