// SPDX-License-Identifier: LGPL-2.1-or-later
// Building the SMS-SUBMIT PDU for "AT+CMGS=" and "AT+CMGW=".
#pragma once

#include "kite/frame/kt_string.h"
#include "kite/sms/sms_message.h"

// The PDU as capital hexadecimal, service-centre field first; tpduLength
// (when not null) receives its length in octets without that field. Text
// that does not fit is cut to 160 septets, 140 octets or 70 UCS2
// characters. An empty result means the message could not be encoded.
KtString EncodeSubmit(const SmsMessage& message, int* tpduLength);

// How much of one message the text fills in its coding, and how much one
// message holds: GSM 7-bit septets (a character of the extension table
// counts two) of 160, octets of 140, or UCS2 characters of 70.
struct SmsTextSize {
    int used;
    int limit;
    const char* unit;  // "GSM 7-bit characters", "8-bit octets", "UCS2 characters"
};
SmsTextSize MeasureSmsText(const SmsMessage& message);
