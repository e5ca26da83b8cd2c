// SPDX-License-Identifier: LGPL-2.1-or-later
// Messages the card delivers without storing them ("+CMT:", "+CDS:"): the
// joined header and PDU are parsed here and the PDU handed to a decoder
// that builds the record of the notification. The decoder belongs to the
// message layer (kite/sms/unsolicited_pdu.cpp), which stands above the device.
#pragma once

namespace GSM {

class AnswerLine;
class Device;
struct CardFacts;

namespace Unsolicited {

enum TemporaryMessageKind : int {
    TemporaryMessageStatusReport = 0,  // "+CDS:", notification 15
    TemporaryMessageDelivered = 1,     // "+CMT:", notification 14
};

// Builds the record of the notification from the PDU (hexadecimal text) of
// which the card stated length TPDU octets, allocated with malloc. Raises
// KtErrorBadSmsPdu when the PDU is not of the expected kind and
// KtErrorOutOfMemory when the record cannot be allocated.
using TemporaryMessageDecoder = void* (*)(const char* pdu, int length, TemporaryMessageKind kind,
                                          const CardFacts& card);

// Replaces the decoder (tests); null puts the library's own back.
void SetTemporaryMessageDecoder(TemporaryMessageDecoder decoder);
// The library's own decoder.
void* DecodeTemporaryMessage(const char* pdu, int length, TemporaryMessageKind kind,
                             const CardFacts& card);

// Parses the line (positioned after its prefix), decodes the PDU and posts
// the notification. Decoder failures are logged and dropped; a malformed
// header raises KtErrorUnexpectedAnswer.
void HandleTemporaryMessage(Device& device, AnswerLine& line, TemporaryMessageKind kind);

}  // namespace Unsolicited
}  // namespace GSM
