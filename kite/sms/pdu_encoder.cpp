// SPDX-License-Identifier: LGPL-2.1-or-later
#include "kite/sms/pdu_encoder.h"

#include <cstring>

#include "kite/frame/log.h"
#include "kite/frame/result.h"
#include "kite/sms/pdu_hex.h"
#include "kite/sms/sms_address.h"
#include "kite/sms/sms_packers.h"
#include "kite/text/gsm_string.h"
#include "kite/text/host_text.h"

namespace {

constexpr int kFirstOctetSubmit = 0x11;  // SMS-SUBMIT, relative validity period
constexpr int kStatusReportRequest = 0x20;
constexpr int kUserDataHeader = 0x40;
constexpr int kMaxSeptets = 160;
constexpr int kMax8bit = 140;
constexpr int kMaxUcs2 = 70;

int Min(int a, int b) {
    return a < b ? a : b;
}

// Class 0..3 is carried only for messageClass 1..4; any other value means
// no class, so it can never spill into the alphabet bits.
int DataCodingScheme(const SmsMessage& message) {
    int dcs = 0x00;
    if (message.messageClass >= 1 && message.messageClass <= 4) {
        dcs = 0x10 | (message.messageClass - 1);
    }
    if (message.coding == SmsCoding8bit) dcs |= 0x04;
    if (message.coding == SmsCodingUcs2) dcs |= 0x08;
    return dcs;
}

// 05 00 03 <reference> <count> <part>: the header of one part of a long
// message, six octets with its length octet.
constexpr int kConcatenationHeaderOctets = 6;

void WriteConcatenationHeader(HexWriter& writer, const SmsConcatenation& concatenation) {
    writer.Octet(kConcatenationHeaderOctets - 1);
    writer.Octet(0x00);
    writer.Octet(3);
    writer.Octet(concatenation.reference & 0xFF);
    writer.Octet(concatenation.count);
    writer.Octet(concatenation.part);
}

void WriteUserData(HexWriter& writer, const SmsMessage& message) {
    // At most the 160 characters a message holds, terminated here even when
    // the caller filled the whole array, so no packer reads past it.
    char whole[SmsMessage::kMaxTextBytes + 1];
    const int wholeLength = static_cast<int>(strnlen(message.text, SmsMessage::kMaxTextBytes));
    std::memcpy(whole, message.text, wholeLength);
    whole[wholeLength] = '\0';
    char text[SmsMessage::kMaxTextBytes + 1];
    const int length = static_cast<int>(HostTextPrefix(whole, SmsMessage::kMaxText));
    std::memcpy(text, whole, length);
    text[length] = '\0';
    const bool concatenated = message.concatenation.count > 1;
    const int header = concatenated ? kConcatenationHeaderOctets : 0;
    if (message.coding == SmsCoding8bit) {
        const int count = Min(kMax8bit - header, length);
        writer.Octet(header + count);
        if (concatenated) WriteConcatenationHeader(writer, message.concatenation);
        SMS::Packer8bit(&writer).Pack(text, count);
    } else if (message.coding == SmsCodingUcs2) {
        unsigned short units[SmsMessage::kMaxText * 2];
        const int total = HostTextToUtf16(text, units, SmsMessage::kMaxText * 2);
        int count = Min(kMaxUcs2 - header / 2, total);
        // Never the first half of a surrogate pair alone.
        if (count > 0 && count < total && units[count - 1] >= 0xD800 && units[count - 1] < 0xDC00)
            --count;
        writer.Octet(header + 2 * count);
        if (concatenated) WriteConcatenationHeader(writer, message.concatenation);
        for (int i = 0; i < count; ++i) {
            writer.Octet(units[i] >> 8);
            writer.Octet(units[i] & 0xFF);
        }
    } else {
        // Any other coding value is sent as GSM 7-bit text.
        GsmString gsm;
        gsm.Assign(text);
        // The header fills whole septets: 6 octets take 7 septets.
        const int headerSeptets = (8 * header + 6) / 7;
        // A cut between ESC and its code keeps the ESC, which receivers
        // show as a blank.
        const int count = Min(kMaxSeptets - headerSeptets, gsm.Length());
        writer.Octet(headerSeptets + count);
        if (concatenated) WriteConcatenationHeader(writer, message.concatenation);
        SMS::Packer7bit packer(&writer, header);
        packer.Pack(gsm.Data(), count);
    }
}

}  // namespace

SmsTextSize MeasureSmsText(const SmsMessage& message) {
    const int length = static_cast<int>(strnlen(message.text, SmsMessage::kMaxTextBytes));
    if (message.coding == SmsCoding8bit) return {length, kMax8bit, "8-bit octets"};
    char text[SmsMessage::kMaxTextBytes + 1];
    std::memcpy(text, message.text, length);
    text[length] = '\0';
    if (message.coding == SmsCodingUcs2)
        return {HostTextToUtf16(text, nullptr, 0), kMaxUcs2, "UCS2 characters"};
    GsmString gsm;
    gsm.Assign(text);
    return {gsm.Length(), kMaxSeptets, "GSM 7-bit characters"};
}

KtString EncodeSubmit(const SmsMessage& message, int* tpduLength) {
    if (tpduLength) *tpduLength = 0;
    try {
        HexWriter writer;
        WriteAddressField(writer, message.serviceCenter, 1);
        const int serviceCentreDigits = writer.Length();
        writer.Octet(kFirstOctetSubmit | (message.statusReportRequest ? kStatusReportRequest : 0) |
                     (message.concatenation.count > 1 ? kUserDataHeader : 0));
        writer.Octet(0x00);  // message reference: the card assigns it
        WriteAddressField(writer, ParseAddressText(message.number.CStr()), 0);
        writer.Octet(0x00);  // protocol identifier: plain short message
        writer.Octet(DataCodingScheme(message));
        writer.Octet(message.validityPeriod);
        WriteUserData(writer, message);
        if (tpduLength) *tpduLength = (writer.Length() - serviceCentreDigits) / 2;
        return KtString(writer.Text());
    } catch (KtResult code) {
        KtLog(KtLogError, "Kt: Could not encode the SMS-SUBMIT PDU (err=0x%x)",
              static_cast<unsigned>(code));
        if (tpduLength) *tpduLength = 0;
        return KtString();
    }
}
