// SPDX-License-Identifier: LGPL-2.1-or-later
#include "kite/sms/sms_record.h"

#include <cstring>

#include "kite/sms/pdu_decoder.h"
#include "kite/sms/sms_address.h"
#include "kite/sms/sms_timestamp.h"
#include "kite/text/host_text.h"

namespace {

// A record field as a terminated string, even when the caller filled the
// whole array without a terminator.
template <int size>
void FieldText(const char (&field)[size], char (&out)[size + 1]) {
    // strnlen stops at size, so a field filled to its end is copied whole and out, one byte
    // larger, still gets its terminator.
    const size_t length = strnlen(field, size);
    std::memcpy(out, field, length);
    out[length] = '\0';
}

}  // namespace

void FillRecord(int stored, int index, const char* pdu, int length, int status, SmsRecord* record,
                const GSM::CardFacts& card) {
    if (pdu == nullptr || record == nullptr) return;
    FillRecordFromMessage(stored, index, status, DecodePdu(pdu, length, card), record);
}

void FillRecordFromMessage(int stored, int index, int status, const SmsMessage& message,
                           SmsRecord* record) {
    // Zeroing first leaves every field the message does not supply, such as validityPeriod and
    // statusReportRequest, at 0.
    std::memset(record, 0, sizeof *record);
    record->stored = stored;
    record->index = index;
    record->status = status;
    record->kind = message.kind;
    record->messageClass = message.messageClass;
    record->coding = message.coding;
    record->timestamp =
        message.kind == SmsKindDeliver ? TimestampToTime(message.serviceCentreTime) : 0;
    CopyHostText(record->number, sizeof record->number, message.number.CStr());
    CopyHostText(record->serviceCenter, sizeof record->serviceCenter,
                 AddressToText(message.serviceCenter).CStr());
    CopyHostText(record->text, sizeof record->text, message.text);
}

void FillRecord(int stored, int index, const char* pdu, int length, int status, SmsRecord* record) {
    // Callers without a card decode with default card facts.
    FillRecord(stored, index, pdu, length, status, record, GSM::CardFacts{});
}

SmsMessage MessageFromRecord(const SmsRecord& record) {
    SmsMessage message;
    message.kind = SmsKindSubmit;
    char number[sizeof record.number + 1];
    FieldText(record.number, number);
    // The number is parsed and printed back, so the message holds the text form of its binary
    // address.
    message.number = AddressToText(ParseAddressText(number));
    char serviceCenter[sizeof record.serviceCenter + 1];
    FieldText(record.serviceCenter, serviceCenter);
    message.serviceCenter = ParseAddressText(serviceCenter);
    char text[sizeof record.text + 1];
    FieldText(record.text, text);
    // The size passed is the prefix length HostTextPrefix gives for kMaxText plus one byte for the
    // terminator, so the copy stops at that prefix.
    CopyHostText(message.text, HostTextPrefix(text, SmsMessage::kMaxText) + 1, text);
    message.coding = record.coding;
    message.messageClass = record.messageClass;
    message.validityPeriod = record.validityPeriod;
    // Any nonzero value in the record counts as a request.
    message.statusReportRequest = record.statusReportRequest != 0;
    return message;
}
