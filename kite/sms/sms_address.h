// SPDX-License-Identifier: LGPL-2.1-or-later
// Telephone numbers between typed text and their binary form.
#pragma once

#include "kite/frame/kt_string.h"
#include "kite/sms/sms_message.h"

class HexWriter;

// A typed number: a leading "+" makes it international; blanks, brackets,
// dashes, dots and slashes are skipped; letters become the digit of their
// keypad key; "*" or any other character ends the number. At most 20
// digits are kept.
SmsAddress ParseAddressText(const char* text);

// What keeps a typed number from being sent whole, or null when nothing
// does: a character ParseAddressText would stop at (a quote, "*", a control,
// a "+" after the start...), more than 20 digits, or, when a number is
// required, none at all. The text names the problem for the log and the user.
const char* SmsNumberProblem(const char* text, bool required);

// "+" for an international number, then the digits ("0123456789+#abc").
KtString AddressToText(const SmsAddress& address);

// The address as a PDU field. A service-centre field counts its length in
// octets (type octet included), any other address in digits.
void WriteAddressField(HexWriter& writer, const SmsAddress& address, int serviceCentre);
