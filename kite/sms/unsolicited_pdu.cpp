// SPDX-License-Identifier: LGPL-2.1-or-later
// The library's decoder for messages the card delivers without storing
// them: the PDU codec decodes, and the record of the notification is built
// here.
#include <cstdlib>

#include "kite/device/card_types.h"
#include "kite/device/status_report_record.h"
#include "kite/device/unsolicited_messages.h"
#include "kite/frame/result.h"
#include "kite/sms/pdu_decoder.h"
#include "kite/sms/sms_record.h"
#include "kite/sms/sms_timestamp.h"

namespace GSM {
namespace Unsolicited {

namespace {

void* NewStatusReport(const char* pdu, int length, const CardFacts& card) {
    const SmsMessage message = DecodePdu(pdu, length, card);
    if (!message.statusReport || message.kind == SmsKindRejected) KtThrow(KtErrorBadSmsPdu);
    StatusReportRecord* record = NewStatusReportRecord(TimestampToTime(message.serviceCentreTime),
                                                       message.number.CStr(), message.status);
    if (record == nullptr) KtThrow(KtErrorOutOfMemory);
    return record;
}

// The record is built exactly as for a message read from the card's
// storage, with index 0: the application handles both alike.
void* NewDeliveredMessage(const char* pdu, int length, const CardFacts& card) {
    const SmsMessage message = DecodePdu(pdu, length, card);
    if (message.statusReport || message.kind != SmsKindDeliver) KtThrow(KtErrorBadSmsPdu);
    auto* record = static_cast<SmsRecord*>(std::calloc(1, sizeof(SmsRecord)));
    if (record == nullptr) KtThrow(KtErrorOutOfMemory);
    FillRecord(0, 0, pdu, length, 0, record, card);
    return record;
}

}  // namespace

void* DecodeTemporaryMessage(const char* pdu, int length, TemporaryMessageKind kind,
                             const CardFacts& card) {
    return kind == TemporaryMessageStatusReport ? NewStatusReport(pdu, length, card)
                                                : NewDeliveredMessage(pdu, length, card);
}

}  // namespace Unsolicited
}  // namespace GSM
