// SPDX-License-Identifier: LGPL-2.1-or-later
// Decoding of received SMS PDUs: SMS-DELIVER, SMS-SUBMIT as kept in the
// card's storage, and SMS-STATUS-REPORT (3GPP TS 23.040).
#pragma once

#include "kite/device/card_types.h"
#include "kite/sms/sms_message.h"

// Decodes hexadecimal PDU text (service-centre field first) of which the
// card announced reportedLength TPDU octets. Never fails as a whole: a
// rejected PDU gives kind SmsKindRejected, with the fields decoded before
// the fault kept. The card decides one length quirk (see the .cpp).
SmsMessage DecodePdu(const char* pdu, int reportedLength, const GSM::CardFacts& card);
// The same for a card without length quirks.
SmsMessage DecodePdu(const char* pdu, int reportedLength);

// The coding, 7-bit packing and class that a data coding scheme octet gives.
void ApplyDataCodingScheme(int dcs, SmsMessage& message);
