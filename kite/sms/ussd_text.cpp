// SPDX-License-Identifier: LGPL-2.1-or-later
#include "kite/sms/ussd_text.h"

#include <cstring>

#include "kite/device/unsolicited_ussd.h"
#include "kite/device/ussd_exchange.h"
#include "kite/kite_types.h"
#include "kite/sms/pdu_hex.h"
#include "kite/sms/septet_unpacker.h"
#include "kite/sms/sms_message.h"
#include "kite/text/gsm_charset.h"
#include "kite/text/gsm_string.h"
#include "kite/text/host_text.h"

namespace GSM {

namespace {

// Enough septets for every character a reply can hold.
constexpr int kMaxSeptets = KtUssdMaxText;
constexpr char kCarriageReturn = 0x0D;

int HexDigitCount(const char* text) {
    int n = 0;
    while (HexDigitValue(text[n]) >= 0) ++n;
    return n;
}

void CopyText(const char* text, char* out, int capacity) {
    std::strncpy(out, text, capacity - 1);
    out[capacity - 1] = '\0';
}

// Packed octets: 8 septets fill 7 octets exactly; when the last octet has
// 7 spare bits they read as one more septet, which the network fills with
// a carriage return (or leaves zero): that one is padding, not text.
void DecodePacked(const char* hex, int digits, char* out, int capacity) {
    const int octets = digits / 2;
    int septets = octets * 8 / 7;
    if (septets > kMaxSeptets) septets = kMaxSeptets;
    char codes[kMaxSeptets];
    HexReader reader(hex, 2 * octets);
    Unpack7bit(reader, septets, 0, codes);
    if (septets > 0 && septets % 8 == 0 && octets * 8 == septets * 7 &&
        (codes[septets - 1] == kCarriageReturn || codes[septets - 1] == 0)) {
        --septets;
    }
    GsmString gsm;
    gsm.Append(codes, septets);
    gsm.ToHostText(out, capacity);
}

// Octet pairs, high octet first; a lone last octet is dropped. Each pair
// is a character in the locale's form (several bytes in UTF-8); one
// without a host form is left out, one that does not fit whole ends the
// text.
void DecodeUcs2(const char* hex, int digits, char* out, int capacity) {
    int n = 0;
    for (int at = 0; at + 4 <= digits; at += 4) {
        int unicode = 0;
        for (int i = 0; i < 4; ++i) unicode = unicode << 4 | HexDigitValue(hex[at + i]);
        if (unicode == 0 || (unicode >= 0xD800 && unicode <= 0xDFFF)) continue;
        char form[kMaxHostCharBytes];
        const int length = UnicodeToHostText(unicode, form);
        if (n + length > capacity - 1) break;
        std::memcpy(out + n, form, length);
        n += length;
    }
    out[n] = '\0';
}

// Each octet is the character of that number (ISO 8859-1, as networks that
// send text this way use it) in the locale's form: one byte in a
// single-byte locale, two in UTF-8 above 0x7F, where the raw octet would be
// a broken sequence. Zero octets and octets without a host form are left
// out; a character that does not fit whole ends the text.
void DecodeOctets(const char* hex, int digits, char* out, int capacity) {
    int n = 0;
    for (int at = 0; at + 2 <= digits; at += 2) {
        const int octet = HexDigitValue(hex[at]) << 4 | HexDigitValue(hex[at + 1]);
        if (octet == 0) continue;
        char form[kMaxHostCharBytes];
        const int length = UnicodeToHostText(octet, form);
        if (n + length > capacity - 1) break;
        std::memcpy(out + n, form, length);
        n += length;
    }
    out[n] = '\0';
}

}  // namespace

int UssdCoding(int dcs) {
    if (dcs < 0 || dcs > 0xFF) return SmsCoding7bit;
    const int group = dcs >> 4;
    if (group == 0x1) return (dcs & 0x0F) == 1 ? SmsCodingUcs2 : SmsCoding7bit;
    if ((group >= 0x4 && group <= 0x7) || group == 0x9) {
        switch ((dcs >> 2) & 3) {
            case 1:
                return SmsCoding8bit;
            case 2:
                return SmsCodingUcs2;
            default:
                return SmsCoding7bit;
        }
    }
    if (group == 0xF) return (dcs & 0x04) != 0 ? SmsCoding8bit : SmsCoding7bit;
    return SmsCoding7bit;
}

int DecodeUssdText(const char* text, int dcs, char* out, int capacity) {
    const int coding = UssdCoding(dcs);
    if (out == nullptr || capacity < 1) return coding;
    out[0] = '\0';
    if (text == nullptr || capacity < 2) return coding;
    const int digits = HexDigitCount(text);
    const bool hex = digits >= 2 && text[digits] == '\0';
    if (dcs < 0 || !hex || (coding == SmsCoding7bit && digits % 2 != 0)) {
        CopyText(text, out, capacity);
    } else if (coding == SmsCodingUcs2) {
        DecodeUcs2(text, digits, out, capacity);
    } else if (coding == SmsCoding8bit) {
        DecodeOctets(text, digits, out, capacity);
    } else {
        DecodePacked(text, digits, out, capacity);
    }
    return coding;
}

namespace Unsolicited {

void FillUssdReply(const UssdReport& report, UssdReply* reply) {
    std::memset(reply, 0, sizeof *reply);
    reply->status = report.status;
    reply->dcs = report.dcs;
    reply->coding = report.hasText ? DecodeUssdText(report.text.CStr(), report.dcs, reply->text,
                                                    sizeof reply->text)
                                   : UssdCoding(report.dcs);
}

}  // namespace Unsolicited
}  // namespace GSM
