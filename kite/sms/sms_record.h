// SmsRecord: a short message as the application sees it, a fixed-size
// record exchanged by the message functions and notification 14.
#pragma once

#include <cstdint>

#include "kite/device/card_types.h"
#include "kite/sms/sms_message.h"

struct SmsRecord {
    std::int32_t stored;  // 1 read from the card's storage, 0 delivered directly
    std::int32_t index;   // storage index in the library's counting
    std::int32_t kind;    // SmsKind
    // Storage status: 0 received unread, 1 received read, 2 stored unsent,
    // 3 stored sent; 0 for a directly delivered message.
    std::int32_t status;
    std::int32_t messageClass;         // 0 none, 1..4 for classes 0..3
    std::int32_t coding;               // SmsCoding
    std::int32_t timestamp;            // service-centre time (kind 1), else 0
    std::uint8_t validityPeriod;       // outgoing: relative validity period
    char number[22];                   // at most 21 characters, terminated
    char serviceCenter[22];            // at most 21 characters, terminated
    char text[161];                    // host characters, terminated
    std::int32_t statusReportRequest;  // outgoing: ask for a status report
};

// The application and the library share the record's layout.
static_assert(sizeof(SmsRecord) == 240, "SmsRecord layout changed");

// One message of the joined listing: a plain message, or the parts of a
// concatenated message that are stored, in part order. The list is one
// malloc'd block (records, then the indexes and texts they point to) that
// KtFreeMemory releases whole.
struct SmsJoinedMessage {
    SmsRecord record;             // the first part present; its text cut to the field
    std::int32_t partCount;       // parts the message has: 1 for a plain message
    std::int32_t partsStored;     // parts present, the length of indexes
    std::int32_t complete;        // 1 when every part is present
    std::int32_t reference;       // the parts' reference number; 0 for a plain message
    const std::int32_t* indexes;  // storage indexes of the parts present, in part order
    const char* text;             // the whole host text of the parts present, terminated
};

static_assert(sizeof(SmsJoinedMessage) == 272, "SmsJoinedMessage layout changed");

// Builds the record of a decoded message (as FillRecord below does).
void FillRecordFromMessage(int stored, int index, int status, const SmsMessage& message,
                           SmsRecord* record);

// Builds a record from a PDU of which the card announced length TPDU
// octets; nothing happens when pdu or record is null. A rejected PDU still
// gives a record, of kind 0. The card decides one length quirk.
void FillRecord(int stored, int index, const char* pdu, int length, int status, SmsRecord* record,
                const GSM::CardFacts& card);
void FillRecord(int stored, int index, const char* pdu, int length, int status, SmsRecord* record);

// The outgoing message of a record: the number cleaned up through its
// binary form, the service centre parsed, at most 160 characters of text.
// Fields of the record are read only within their arrays.
SmsMessage MessageFromRecord(const SmsRecord& record);
