// SPDX-License-Identifier: LGPL-2.1-or-later
// What may stand between double quotes on the command line.
//
// The card reads quoted text in the GSM 7-bit alphabet, and a card that
// edits its command line acts on the codes below 0x20 even between quotes:
// 0x08 ("ò") is a backspace, 0x1A ends a message, 0x1B, the escape every
// extension character needs, starts a sequence of its own. A character
// whose code is one of those never goes there: the text checks refuse it,
// and the send path leaves it out of any command that still holds one.
#pragma once

// The GSM code of code point u inside a quoted field: 0x20 to 0x7F, or -1
// when the character has no GSM form, needs the escape or its code is a
// control.
int QuotedFieldCode(int u);

// An access point name is made of the labels of a domain name: letters,
// digits, "." and "-". The first byte of text that is none of them, or null
// when there is none (a null text has none).
const char* FirstNonApnCharacter(const char* text);
