// SPDX-License-Identifier: LGPL-2.1-or-later
// "+CMT:" and "+CDS:": a header line and a PDU line, joined by the line
// engine as "<header>;<pdu>".
#include "kite/device/unsolicited_messages.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

#include "kite/communicator/communicator.h"
#include "kite/device/device.h"
#include "kite/device/status_report_record.h"
#include "kite/frame/log.h"
#include "kite/kite_types.h"
#include "kite/transport/line.h"

StatusReportRecord* NewStatusReportRecord(std::int32_t time, const char* recipient,
                                          std::uint8_t status) {
    auto* record = static_cast<StatusReportRecord*>(std::calloc(1, sizeof(StatusReportRecord)));
    if (record == nullptr) return nullptr;
    record->time = time;
    if (recipient != nullptr) {
        std::strncpy(record->recipient, recipient, KtStatusReportMaxRecipient);
    }
    record->status = status;
    return record;
}

namespace GSM {
namespace Unsolicited {

namespace {

std::atomic<TemporaryMessageDecoder> gDecoder{nullptr};

// Header fields up to the join; returns the length the card stated.
//   +CMT: [<alpha>],<length>[ ];<pdu>   (the blank on platform-3 cards)
//   +CDS: <length>;<pdu>
int ReadHeader(const CardFacts& card, AnswerLine& line, TemporaryMessageKind kind) {
    int length = 0;
    if (kind == TemporaryMessageDelivered) {
        int alpha = 0;
        line.ReadInt(IntTarget::Optional(alpha, 0));
        line.ExpectChar(',');
    }
    line.ReadInt(length);
    if (kind == TemporaryMessageDelivered && IsPlatform3(card)) line.ExpectChar(' ');
    line.ExpectChar(';');
    return length;
}

}  // namespace

void SetTemporaryMessageDecoder(TemporaryMessageDecoder decoder) {
    gDecoder.store(decoder);
}

void HandleTemporaryMessage(Device& device, AnswerLine& line, TemporaryMessageKind kind) {
    const CardFacts card = device.Card();
    const int length = ReadHeader(card, line, kind);
    KtString pdu;
    line.ReadRest(pdu);
    if (pdu.IsEmpty()) {
        KtLog(KtLogError, "Kt: Unsolicited::HandleUnsolicited(): PDU is empty!");
        return;
    }
    // The message exists only in this notification: nothing is stored on
    // the card, so a failure loses it for good, and the log says so.
    KtResult failure = KtSuccess;
    try {
        TemporaryMessageDecoder decoder = gDecoder.load();
        if (decoder == nullptr) decoder = &DecodeTemporaryMessage;
        void* record = decoder(pdu.CStr(), length, kind, card);
        if (record == nullptr) KtThrow(KtErrorOutOfMemory);
        const int event =
            kind == TemporaryMessageStatusReport ? EventStatusReport : EventMessageReceived;
        KtResult posted = KtErrorOutOfMemory;
        try {
            posted = TheCommunicator().PostEvent(event, reinterpret_cast<std::intptr_t>(record));
        } catch (KtResult code) {
            posted = code;
        }
        // A notification that was never queued leaves the record with us.
        if (posted < 0) std::free(record);
    } catch (KtResult code) {
        failure = code;
    } catch (const std::bad_alloc&) {
        failure = KtErrorOutOfMemory;
    }
    if (failure < 0) {
        KtLog(KtLogError,
              "Kt: Unsolicited::HandleUnsolicited(): Processing temporary message failed with "
              "0x%x",
              static_cast<unsigned>(failure));
    }
}

}  // namespace Unsolicited
}  // namespace GSM
