// SPDX-License-Identifier: LGPL-2.1-or-later
#include "kite/sms/pdu_decoder.h"

#include <cstring>

#include "kite/frame/log.h"
#include "kite/frame/result.h"
#include "kite/sms/pdu_hex.h"
#include "kite/sms/septet_unpacker.h"
#include "kite/sms/sms_address.h"
#include "kite/sms/sms_timestamp.h"
#include "kite/text/gsm_charset.h"
#include "kite/text/gsm_string.h"
#include "kite/text/host_text.h"

namespace {

constexpr int kMaxSeptets = 255;  // the largest user-data length octet

// ---- Length check -----------------------------------------------------------

// The text must be whole octets of hexadecimal digits whose count matches
// the length the card announced, with or without the service-centre field.
bool CheckPdu(const char* pdu, int digits, int reportedLength, const GSM::CardFacts& card) {
    if (digits < 2 || digits % 2 != 0) {
        KtLog(KtLogError, "Kt: PDU is too short or has an odd length");
        return false;
    }
    // Any non-digit makes the OR negative; one test after the loop.
    int values = 0;
    for (int i = 0; i < digits; ++i) values |= HexDigitValue(pdu[i]);
    if (values < 0) {
        KtLog(KtLogError, "Kt: PDU contains not only hexadecimal characters");
        return false;
    }
    const long long n = digits;
    const long long reported = reportedLength;
    if (n == 2 * reported) return true;
    const long long serviceCentre = (HexDigitValue(pdu[0]) << 4 | HexDigitValue(pdu[1])) + 1;
    if (n == 2 * (reported + serviceCentre)) return true;
    // These cards announce one octet more than they send.
    if (GSM::IsPlatform3(card) && n + 2 == 2 * (reported + serviceCentre)) return true;
    KtLog(KtLogError,
          "Kt: PDU length is invalid (its reported size does not match the real length)");
    return false;
}

// ---- 7-bit user data ----------------------------------------------------------

// Septets packed most significant bit first (Unpack7bit reads the usual
// order).
void Unpack7bitMsbFirst(HexReader& reader, int septets, int headerOctets, char* codes) {
    unsigned buffer = 0;
    int bits = 0;
    const int used = (8 * headerOctets) % 7;
    if (headerOctets > 0 && used != 0) {
        buffer = reader.Octet("the user data");
        bits = used + 1;
    }
    for (int i = 0; i < septets; ++i) {
        if (bits <= 6) {
            buffer = (buffer << 8 | reader.Octet("the user data")) & 0xFFFF;
            bits += 8;
        }
        codes[i] = static_cast<char>((buffer >> (bits - 7)) & 0x7F);
        bits -= 7;
    }
}

// Host text of GSM codes, cut to the message's text capacity. Written in
// place: a full message is one table look-up per code.
void StoreGsmText(const char* codes, int count, SmsMessage& message) {
    message.text[0] = '\0';
    if (count <= 0) return;
    GsmCodesToHostText(codes, count, SmsMessage::kMaxText, message.text, sizeof message.text);
}

// ---- Address field ------------------------------------------------------------

// Room for an address as text: 20 digits and a "+", or the host text of
// the septets their octets hold.
constexpr int kAddressTextSize = SmsAddress::kMaxDigits * HostCharsetTable::kMaxForm + 1;

// <length> <type-of-address> <semi-octets>. The length counts octets (type
// included) for the service centre and digits otherwise. Only the first 20
// digits are kept, the capacity of a number; the rest of a longer field is
// skipped so the fields after it are read in their place. The text goes to
// out (kAddressTextSize bytes), so reading a field allocates nothing.
void ReadAddressField(HexReader& reader, int serviceCentre, char* out) {
    static const char kDigits[] = "0123456789*#abc";
    out[0] = '\0';
    const int length = reader.Octet("the address length");
    if (serviceCentre && length == 0) return;
    const int digitCount = serviceCentre ? 2 * length - 2 : length;
    const int octets = serviceCentre ? length : 1 + (digitCount + 1) / 2;
    reader.Need(octets, "the address");
    const int end = reader.Position() + octets;
    const int type = reader.Octet("the address type");
    const int kept = digitCount < SmsAddress::kMaxDigits ? digitCount : SmsAddress::kMaxDigits;
    switch ((type >> 4) & 7) {
        case 5: {  // alphanumeric: GSM 7-bit text in the digit octets
            char codes[SmsAddress::kMaxDigits];
            const int septets = 4 * kept / 7;
            Unpack7bit(reader, septets, 0, codes);
            GsmCodesToHostText(codes, septets, SmsAddress::kMaxDigits, out, kAddressTextSize);
            break;
        }
        default: {
            int n = 0;
            if (((type >> 4) & 7) == 1) out[n++] = '+';
            for (int i = 0; i < (kept + 1) / 2; ++i) {
                const int octet = reader.Octet("the address digits");
                if ((octet & 0x0F) != 0x0F) out[n++] = kDigits[octet & 0x0F];
                if ((octet >> 4) != 0x0F) out[n++] = kDigits[octet >> 4];
            }
            out[n] = '\0';
            break;
        }
    }
    reader.Seek(end, "the address");
}

// ---- User-data header -----------------------------------------------------------

// 00 03 <reference> <count> <part>   or   08 04 <reference:2> <count> <part>
// An element that breaks a rule is kept but marked, so the message lists
// on its own instead of being joined with others.
void ReadConcatenation(HexReader& reader, int id, int length, SmsMessage& message) {
    SmsConcatenation& concatenation = message.concatenation;
    concatenation = SmsConcatenation{};
    concatenation.sixteenBitReference = id == 0x08;
    const int expected = id == 0x08 ? 4 : 3;
    if (length != expected) {
        KtLog(KtLogWarning, "Kt: Concatenation element of %d octets, expected %d", length,
              expected);
        concatenation.malformed = 1;
        return;
    }
    concatenation.reference = reader.Octet("the concatenation reference");
    if (id == 0x08) {
        concatenation.reference =
            concatenation.reference << 8 | reader.Octet("the concatenation reference");
    }
    concatenation.count = reader.Octet("the concatenation part count");
    concatenation.part = reader.Octet("the concatenation part number");
    if (concatenation.count == 0 || concatenation.part == 0 ||
        concatenation.part > concatenation.count) {
        KtLog(KtLogWarning, "Kt: Concatenation part %d of %d is out of range", concatenation.part,
              concatenation.count);
        concatenation.malformed = 1;
    }
}

// <UDHL> then elements <IEI> <length> <data> until their lengths reach UDHL.
// The concatenation element is kept; unknown elements are only logged.
// Returns UDHL.
int WalkHeader(HexReader& reader, SmsMessage& message) {
    const int headerLength = reader.Octet("the user-data header length");
    int walked = 0;
    while (walked < headerLength) {
        const int id = reader.Octet("an information element");
        const int length = reader.Octet("an information element length");
        const int start = reader.Position();
        reader.Need(length, "an information element");
        switch (id) {
            case 0x00:  // concatenation, 8-bit reference
            case 0x08:  // concatenation, 16-bit reference
                ReadConcatenation(reader, id, length, message);
                break;
            case 0x22: {  // reply address
                char address[kAddressTextSize];
                ReadAddressField(reader, 0, address);
                if (reader.Position() - start != length) {
                    KtLog(KtLogError, "Kt: Incorrect Reply Address, ignoring it...");
                }
                break;
            }
            default:
                KtLog(KtLogWarning, "Kt: Ignoring unknown UDH Information Element type 0x%x", id);
                if (id == 0x04 || id == 0x05 || id == 0x09 || (id >= 0x0D && id <= 0x1F)) {
                    KtLog(KtLogInfo, "Kt: MMS/EMS message detected!");
                }
                break;
        }
        // Each element ends where its own length says, whatever its content.
        reader.Seek(start + length, "an information element");
        walked += length + 2;
    }
    return headerLength;
}

// ---- User data ------------------------------------------------------------------

// One host character per octet; zero octets are left out.
void Read8bitText(HexReader& reader, int octets, SmsMessage& message) {
    int n = 0;
    for (int i = 0; i < octets; ++i) {
        const int octet = reader.Octet("the user data");
        if (octet != 0 && n < SmsMessage::kMaxText) message.text[n++] = static_cast<char>(octet);
    }
    message.text[n] = '\0';
}

// Octet pairs, high octet first (UTF-16, so a surrogate pair is one
// character); characters without a host form are left out. An odd last
// octet is ignored and marks the message.
void ReadUcs2Text(HexReader& reader, int octets, SmsMessage& message) {
    if (octets % 2 != 0) message.malformed = 1;
    // Room for every character a message keeps, so the text is built in
    // place without growing a string a character at a time.
    char text[SmsMessage::kMaxText * kMaxHostCharBytes + 1];
    int n = 0;
    int characters = 0;
    for (int i = 0; i + 1 < octets; i += 2) {
        const int high = reader.Octet("the user data");
        int unicode = high << 8 | reader.Octet("the user data");
        if (unicode >= 0xD800 && unicode < 0xDC00 && i + 3 < octets) {
            const int high2 = reader.Octet("the user data");
            const int low = high2 << 8 | reader.Octet("the user data");
            i += 2;
            unicode = low >= 0xDC00 && low < 0xE000
                          ? 0x10000 + ((unicode - 0xD800) << 10) + (low - 0xDC00)
                          : -1;
        }
        if (unicode <= 0 || characters >= SmsMessage::kMaxText) continue;
        const int bytes = UnicodeToHostText(unicode, text + n);
        if (bytes > 0) {
            n += bytes;
            ++characters;
        }
    }
    text[n] = '\0';
    CopyHostText(message.text, sizeof message.text, text);
}

// <UDL> [<UDHL> <header>] <text>. UDL counts septets for 7-bit data (the
// header's septets included) and octets otherwise. Text beyond the 160
// characters a message holds is read but not kept.
void ReadUserData(HexReader& reader, SmsMessage& message) {
    const int udl = reader.Octet("TP-UDL");
    if (udl == 0) return;
    const int start = reader.Position();
    int headerOctets = 0;  // UDHL and the header it announces
    if (message.headerPresent) {
        headerOctets = WalkHeader(reader, message) + 1;
        const int headerUnits = message.coding == SmsCodingUcs2 || message.coding == SmsCoding8bit
                                    ? headerOctets
                                    : (8 * headerOctets + 6) / 7;
        if (headerUnits > udl) {
            KtLog(KtLogWarning, "Kt: The user-data header is longer than the user data");
            message.malformed = 1;
        }
        reader.Seek(start, "the user-data header");
        reader.Skip(headerOctets, "the user-data header");
    }
    switch (message.coding) {
        case SmsCoding8bit:
            Read8bitText(reader, udl - headerOctets, message);
            break;
        case SmsCodingUcs2:
            ReadUcs2Text(reader, udl - headerOctets, message);
            break;
        default: {
            const int septets = udl - (8 * headerOctets + 6) / 7;
            if (septets <= 0) break;
            char codes[kMaxSeptets];
            if (message.msbFirst7bit) {
                Unpack7bitMsbFirst(reader, septets, headerOctets, codes);
            } else {
                Unpack7bit(reader, septets, headerOctets, codes);
            }
            StoreGsmText(codes, septets, message);
            break;
        }
    }
}

// ---- Message types ----------------------------------------------------------------

// The originator, destination or recipient.
void ReadNumber(HexReader& reader, SmsMessage& message) {
    char number[kAddressTextSize];
    ReadAddressField(reader, 0, number);
    message.number.Assign(number);
}

// <OA> <PID> <DCS> <SCTS> <UDL> <UD>
void ReadDeliver(HexReader& reader, SmsMessage& message) {
    ReadNumber(reader, message);
    reader.Skip(1, "TP-PID");
    ApplyDataCodingScheme(reader.Octet("TP-DCS"), message);
    ReadTimestamp(reader, message.serviceCentreTime);
    ReadUserData(reader, message);
}

// <MR> <DA> <PID> <DCS> [<VP>] <UDL> <UD>
void ReadSubmit(HexReader& reader, int validityFormat, SmsMessage& message) {
    reader.Skip(1, "TP-MR");
    ReadNumber(reader, message);
    reader.Skip(1, "TP-PID");
    ApplyDataCodingScheme(reader.Octet("TP-DCS"), message);
    // Relative validity is one octet; absolute and enhanced ones are seven.
    static const int kValidityOctets[4] = {0, 7, 1, 7};
    reader.Skip(kValidityOctets[validityFormat], "TP-VP");
    ReadUserData(reader, message);
}

// <MR> <RA> <SCTS> <DT> <ST>
void ReadStatusReport(HexReader& reader, SmsMessage& message) {
    reader.Skip(1, "TP-MR");
    ReadNumber(reader, message);
    ReadTimestamp(reader, message.serviceCentreTime);
    ReadTimestamp(reader, message.dischargeTime);
    message.status = static_cast<std::uint8_t>(reader.Octet("TP-ST"));
}

void DecodeFields(HexReader& reader, SmsMessage& message) {
    char serviceCentre[kAddressTextSize];
    ReadAddressField(reader, 1, serviceCentre);
    message.serviceCenter = ParseAddressText(serviceCentre);
    const int first = reader.Octet("the first octet");
    const int type = first & 0x03;
    message.kind = type == 0 ? SmsKindDeliver : type == 1 ? SmsKindSubmit : SmsKindOther;
    message.statusReport = type == 2;
    message.headerPresent = (first >> 6) & 1;
    if (message.kind == SmsKindDeliver) {
        ReadDeliver(reader, message);
    } else if (message.kind == SmsKindSubmit) {
        ReadSubmit(reader, (first >> 3) & 0x03, message);
    } else if (message.statusReport) {
        ReadStatusReport(reader, message);
    } else {
        KtLog(KtLogWarning, "Kt: The PDU is not recognized");
    }
}

}  // namespace

void ApplyDataCodingScheme(int dcs, SmsMessage& message) {
    const int highBits = (dcs >> 6) & 0x03;
    const int highNibble = (dcs >> 4) & 0x0F;
    message.coding = SmsCoding7bit;
    message.msbFirst7bit = 0;
    message.messageClass = 0;
    if (highBits == 0 || highNibble == 0xF || highNibble == 0x8) {
        const int alphabet = highNibble == 0xF ? (dcs >> 2) & 0x01 : (dcs >> 2) & 0x03;
        if (alphabet == 1) {
            message.coding = SmsCoding8bit;
        } else if (alphabet == 2) {
            message.coding = SmsCodingUcs2;
        } else if (highNibble == 0x8) {
            // Seen from CDMA networks: 7-bit data packed the other way round.
            message.msbFirst7bit = 1;
            KtLog(KtLogInfo, "Kt: CDMA 7-bit message detected!");
        }
    } else if (highNibble == 0xE) {
        message.coding = SmsCodingUcs2;
    }
    if ((highBits == 0 && (dcs & 0x10)) || highNibble == 0xF)
        message.messageClass = (dcs & 0x03) + 1;
}

SmsMessage DecodePdu(const char* pdu, int reportedLength) {
    return DecodePdu(pdu, reportedLength, GSM::CardFacts{});
}

SmsMessage DecodePdu(const char* pdu, int reportedLength, const GSM::CardFacts& card) {
    SmsMessage message;
    message.kind = SmsKindRejected;
    const int digits = pdu ? static_cast<int>(std::strlen(pdu)) : 0;
    if (!CheckPdu(pdu, digits, reportedLength, card)) {
        KtLog(KtLogError, "Kt: Invalid PDU detected!");
        return message;
    }
    try {
        HexReader reader(pdu, digits);
        DecodeFields(reader, message);
    } catch (KtResult code) {
        KtLog(KtLogError, "Kt: Invalid PDU detected! (binary content is invalid) (err=0x%x)",
              static_cast<unsigned>(code));
        message.kind = SmsKindRejected;
    }
    return message;
}
