// SPDX-License-Identifier: LGPL-2.1-or-later
// SmsRecord: a short message as the application sees it, a fixed-size
// record exchanged by the message functions and notification 14.
#pragma once

#include <cstdint>

#include "kite/device/card_types.h"
#include "kite/kite_types.h"
#include "kite/sms/sms_message.h"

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
