// Building the SMS-SUBMIT PDU for "AT+CMGS=" and "AT+CMGW=".
#pragma once

#include "kite/frame/kt_string.h"
#include "kite/sms/sms_message.h"

// The PDU as capital hexadecimal, service-centre field first; tpduLength
// (when not null) receives its length in octets without that field. Text
// that does not fit is cut to 160 septets, 140 octets or 70 UCS2
// characters. An empty result means the message could not be encoded.
KtString EncodeSubmit(const SmsMessage& message, int* tpduLength);
