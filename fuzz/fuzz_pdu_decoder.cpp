// SPDX-License-Identifier: GPL-2.0-or-later
// Fuzzes the PDU decoder together with the address and time-stamp parsers
// it feeds, and the record built from it.
//
// Input: one mode byte, then the PDU. Mode bit 0 set: the rest is taken as
// PDU text as it stands; clear: the rest is binary and is written out as
// hexadecimal first, so most inputs get past the digit check and exercise
// the field decoding. Bits 1-2 choose the announced length: the one that
// matches, one octet more (accepted on platform-3 cards), or the raw second
// byte.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "kite/device/card_types.h"
#include "kite/sms/pdu_decoder.h"
#include "kite/sms/pdu_encoder.h"
#include "kite/sms/sms_address.h"
#include "kite/sms/sms_record.h"
#include "kite/sms/sms_timestamp.h"
#include "kite/text/host_text.h"

namespace {

std::string ToHex(const uint8_t* data, size_t size) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string hex;
    hex.reserve(2 * size);
    for (size_t i = 0; i < size; ++i) {
        hex += kDigits[data[i] >> 4];
        hex += kDigits[data[i] & 0xF];
    }
    return hex;
}

int AnnouncedLength(const std::string& pdu, int mode, int rawByte) {
    if (pdu.size() < 2) return rawByte;
    const int serviceCentre =
        static_cast<int>(std::strtol(pdu.substr(0, 2).c_str(), nullptr, 16)) + 1;
    const int matching = static_cast<int>(pdu.size() / 2) - serviceCentre;
    switch (mode) {
        case 0:
            return matching;
        case 1:
            return matching + 1;
        case 2:
            return static_cast<int>(pdu.size() / 2);
        default:
            return rawByte;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 4096) return 0;
    const int mode = data[0];
    const std::string pdu = (mode & 1)
                                ? std::string(reinterpret_cast<const char*>(data + 1), size - 1)
                                : ToHex(data + 1, size - 1);
    const std::string text = pdu.c_str();  // the decoder sees text up to a zero byte
    const int announced = AnnouncedLength(text, (mode >> 1) & 3, size > 1 ? data[1] : 0);

    GSM::CardFacts card;
    card.present = true;
    card.cardState = 3;
    card.platform = (mode & 8) ? 3 : 2;
    const SmsMessage message = DecodePdu(text.c_str(), announced, card);
    if (std::strlen(message.text) > SmsMessage::kMaxTextBytes) std::abort();
    if (HostTextCharacters(message.text) > SmsMessage::kMaxText) std::abort();
    // A concatenation element is either flagged or within its own rules.
    const SmsConcatenation& parts = message.concatenation;
    if (parts.count > 0 && !parts.malformed && (parts.part < 1 || parts.part > parts.count))
        std::abort();
    if (std::strlen(message.serviceCentreTime) > SmsMessage::kTimeLength) std::abort();
    TimestampToTime(message.serviceCentreTime);
    TimestampToTime(message.dischargeTime);

    // Whatever was decoded must survive the way back out.
    const KtString serviceCentre = AddressToText(message.serviceCenter);
    const SmsAddress number = ParseAddressText(message.number.CStr());
    if (number.digitCount > SmsAddress::kMaxDigits) std::abort();
    SmsRecord record;
    FillRecord(1, 0, text.c_str(), announced, 0, &record, card);
    if (record.number[sizeof record.number - 1] != '\0' ||
        record.text[sizeof record.text - 1] != '\0') {
        std::abort();
    }
    const SmsMessage outgoing = MessageFromRecord(record);
    int length = 0;
    EncodeSubmit(outgoing, &length);

    // The parsers on the raw input as well.
    TimestampToTime(text.c_str());
    AddressToText(ParseAddressText(text.c_str()));
    (void)serviceCentre;
    return 0;
}
