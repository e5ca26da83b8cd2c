// SPDX-License-Identifier: GPL-2.0-or-later
// Decoding of received PDUs. The constants are published examples and PDUs
// captured from gammu's encoder; every field of each is asserted.
#include "kite/sms/pdu_decoder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "kite/sms/sms_address.h"
#include "support/installed_dependency.h"
#include "support/locale_guard.h"
#include "support/log_capture.h"

namespace {

// The TPDU length a card would announce: everything after the
// service-centre field.
int TpduLength(const std::string& pdu) {
    // The first octet counts the service-centre octets after it, so "07..." makes the field 8
    // octets and "00..." just 1.
    const int serviceCentre = std::stoi(pdu.substr(0, 2), nullptr, 16) + 1;
    return static_cast<int>(pdu.size()) / 2 - serviceCentre;
}

// Uses the DecodePdu form without card facts.
SmsMessage Decode(const std::string& pdu) {
    return DecodePdu(pdu.c_str(), TpduLength(pdu));
}

// Expected fields of one PDU. dischargeTime defaults to empty, so only the status report has to
// give it.
struct DecodeCase {
    const char* name;
    const char* pdu;
    int kind;
    int statusReport;
    int headerPresent;
    const char* serviceCenter;
    const char* number;
    int coding;
    int messageClass;
    const char* serviceCentreTime;
    const char* text;  // ISO 8859-15 host text
    const char* dischargeTime = "";
};

// Lets gtest print a parameter by its case name instead of its bytes.
void PrintTo(const DecodeCase& c, std::ostream* os) {
    *os << c.name;
}

class DecodeCases : public ::testing::TestWithParam<DecodeCase> {};

// Under ISO 8859-15 each expected character is one byte, e.g. "€" as 0xA4 and "ü" as 0xFC.
TEST_P(DecodeCases, EveryField) {
    LocaleGuard guard(kLatin9Locale);
    REQUIRE_LOCALE(guard, kLatin9Locale);
    const DecodeCase& c = GetParam();
    const SmsMessage m = Decode(c.pdu);
    EXPECT_EQ(m.kind, c.kind);
    EXPECT_EQ(m.statusReport, c.statusReport);
    EXPECT_EQ(m.headerPresent, c.headerPresent);
    EXPECT_STREQ(AddressToText(m.serviceCenter).CStr(), c.serviceCenter);
    EXPECT_STREQ(m.number.CStr(), c.number);
    EXPECT_EQ(m.coding, c.coding);
    // None of these PDUs uses the MSB-first 7-bit packing.
    EXPECT_EQ(m.msbFirst7bit, 0);
    EXPECT_EQ(m.messageClass, c.messageClass);
    EXPECT_STREQ(m.serviceCentreTime, c.serviceCentreTime);
    EXPECT_STREQ(m.dischargeTime, c.dischargeTime);
    EXPECT_STREQ(m.text, c.text);
}

// The last argument names each instance after its case, e.g. Pdus/DecodeCases.EveryField/Ucs2. The
// fill bits follow from septet alignment: a 6-octet header is 48 bits, and one fill bit makes 49 =
// 7 septets, while a 7-octet header is 56 bits = 8 septets already.
INSTANTIATE_TEST_SUITE_P(
    Pdus, DecodeCases,
    ::testing::Values(
        // The classic SMS-DELIVER example: subscriber-number originator.
        DecodeCase{"DeliverHelloHello",
                   "07917283010010F5040BC87238880900F10000993092516195800AE8329BFD4697D9EC37", 1, 0,
                   0, "+27381000015", "27838890001", 0, 0, "99/03/29,15:16:59+08", "hellohello"},
        // The classic SMS-SUBMIT example as the card stores it: no service
        // centre, relative validity.
        DecodeCase{"SubmitHelloHello", "0011000B916407281553F80000AA0AE8329BFD4697D9EC37", 3, 0, 0,
                   "", "+46708251358", 0, 0, "", "hellohello"},
        DecodeCase{"SevenBitExtension",
                   "0791947101670000000B916407281553F80000803021412563001D50797A5CD6816A9B3268C30B"
                   "6F7C1B947893DAF436C00D65F302",
                   1, 0, 0, "+491710760000", "+46708251358", 0, 0, "08/03/12,14:52:36+00",
                   "Price: 5\xA4 [a]{b}~|^\\"},
        // Omega has no ISO 8859-15 form and is left out.
        DecodeCase{"Ucs2",
                   "0791947101670000000B916407281553F8000880302141256300120047007200FC00DF00650020"
                   "03A9002020AC",
                   1, 0, 0, "+491710760000", "+46708251358", 2, 0, "08/03/12,14:52:36+00",
                   "Gr\xFC\xDF"
                   "e  \xA4"},
        // 8-bit class 2; the zero octet is left out.
        DecodeCase{"EightBitClass2",
                   "0791947101670000000B916407281553F800F6803021412563000501004142FF", 1, 0, 0,
                   "+491710760000", "+46708251358", 1, 3, "08/03/12,14:52:36+00",
                   "\x01"
                   "AB\xFF"},
        DecodeCase{"AlphanumericOriginator",
                   "0791947101670000000ED0D637396C7EBBCB00008030214125630002C834", 1, 0, 0,
                   "+491710760000", "Vodafone", 0, 0, "08/03/12,14:52:36+00", "Hi"},
        DecodeCase{"NationalNumberClass0", "0791947101670000000A81101732547600F0803021412563000178",
                   1, 0, 0, "+491710760000", "0171234567", 0, 1, "08/03/12,14:52:36+00", "x"},
        // A 6-octet header: one fill bit before the text.
        DecodeCase{"Concatenated8bitReference",
                   "0791947101670000400B916407281553F80000803021412563000D050003A70302E6E5F1DB4D06",
                   1, 0, 1, "+491710760000", "+46708251358", 0, 0, "08/03/12,14:52:36+00",
                   "second"},
        // A 7-octet header: no fill bits.
        DecodeCase{"Concatenated16bitReference",
                   "0791947101670000400B916407281553F80000803021412563000E06080412340302F3F2F8ED26"
                   "03",
                   1, 0, 1, "+491710760000", "+46708251358", 0, 0, "08/03/12,14:52:36+00",
                   "second"},
        DecodeCase{"StatusReport",
                   "079194710167000006420B916407281553F8803021412563408030214135040A00", 4, 1, 0,
                   "+491710760000", "+46708251358", 0, 0, "08/03/12,14:52:36+04", "",
                   "08/03/12,14:53:40-20"}),
    [](const auto& info) { return std::string(info.param.name); });

// The table's status report again, with a final status octet of 0x45 instead of 00, which must
// come through in status.
TEST(DecodePdu, StatusReportFields) {
    const SmsMessage m =
        Decode("079194710167000006420B916407281553F8803021412563408030214135040A45");
    EXPECT_EQ(m.kind, SmsKindOther);
    EXPECT_EQ(m.statusReport, 1);
    EXPECT_STREQ(m.serviceCentreTime, "08/03/12,14:52:36+04");
    EXPECT_STREQ(m.dischargeTime, "08/03/12,14:53:40-20");
    EXPECT_EQ(m.status, 0x45);
}

// After "00" (no service centre) and first octet 04, "07" announces 7 digits. Type 91
// (international) adds the "+", type 81 does not. The digits are stored swapped per octet with an
// F filler, so 21 43 65 F7 reads 1234567.
TEST(DecodePdu, OriginatorTypeDecidesThePlus) {
    // 7 digits 1234567, international and national.
    EXPECT_STREQ(Decode("0004"
                        "0791214365F7"
                        "0000"
                        "80302141256340"
                        "00")
                     .number.CStr(),
                 "+1234567");
    EXPECT_STREQ(Decode("0004"
                        "0781214365F7"
                        "0000"
                        "80302141256340"
                        "00")
                     .number.CStr(),
                 "1234567");
}

// "01" announces one semi-octet of type D0 (alphanumeric). Four bits hold no 7-bit character, but
// the field still spans one octet (F5), so PID, DCS, timestamp and the one-septet text "61" are
// read from the right place.
TEST(DecodePdu, AlphanumericAddressTooShortForACharacter) {
    // One semi-octet holds no septet: an empty number, the rest read in place.
    const SmsMessage m = Decode(
        "0004"
        "01D0F5"
        "0000"
        "80302141256300"
        "0161");
    EXPECT_EQ(m.kind, SmsKindDeliver);
    EXPECT_STREQ(m.number.CStr(), "");
    EXPECT_STREQ(m.text, "a");
}

// "19" announces 25 digits, which take 13 octets: 24 '1' digits and "F1". The number keeps 20 of
// them, yet the whole field is skipped, so the text after it still decodes.
TEST(DecodePdu, LongAddressIsCutButTheRestIsReadInPlace) {
    // 25 digits announced: the number keeps 20, the text after it is intact.
    const SmsMessage m = Decode(
        "000419"
        "91" +
        std::string(24, '1') +
        "F1"
        "0000"
        "80302141256300"
        "01"
        "61");
    EXPECT_EQ(m.kind, SmsKindDeliver);
    EXPECT_STREQ(m.number.CStr(), "+11111111111111111111");
    EXPECT_STREQ(m.text, "a");
}

// "0081" is an empty address, DCS 04 is 8-bit, and UDL C8 announces 200 octets, supplied by 400
// hex digits. In the 7-bit case UDL FF announces 255 septets = 1785 bits, i.e. 224 octets, which
// the 448 zeros supply.
TEST(DecodePdu, TextIsCutTo160Characters) {
    // 8-bit user data of 200 octets "A".
    const SmsMessage m = Decode(
        "00040081"
        "00"
        "04"
        "80302141256300"
        "C8" +
        std::string(400, '1'));
    EXPECT_EQ(m.kind, SmsKindDeliver);
    EXPECT_EQ(std::strlen(m.text), 160u);
    // 255 septets of 7-bit data ('@' codes give '@'): also cut to 160.
    const SmsMessage seven = Decode(
        "00040081"
        "00"
        "00"
        "80302141256300"
        "FF" +
        std::string(448, '0'));
    EXPECT_EQ(seven.kind, SmsKindDeliver);
    EXPECT_EQ(std::string(seven.text), std::string(160, '@'));
}

TEST(DecodePdu, MostSignificantBitFirstSevenBit) {
    // Lines are captured only while this object is in scope.
    LogCapture log;
    // DCS 0x80: "hi" packed high bit first.
    const SmsMessage m = Decode(
        "00040081"
        "00"
        "80"
        "80302141256300"
        "02D1A4");
    EXPECT_EQ(m.msbFirst7bit, 1);
    EXPECT_EQ(m.coding, SmsCoding7bit);
    EXPECT_STREQ(m.text, "hi");
    EXPECT_TRUE(log.Contains("CDMA 7-bit message detected!"));
}

TEST(DecodePdu, HeaderElements) {
    // In the rows, element 22 with 6 octets is a reply address of the right size, and the same
    // with 7 is logged as incorrect. Type 70 is logged as unknown, and element 05 is logged as
    // MMS/EMS. The last row pairs a concatenation element with an unknown element 01. In every row
    // the text "Z" still decodes.
    struct Row {
        const char* header;  // UDHL and elements
        const char* logged;  // a line that must appear, or ""
        const char* absent;  // a line that must not appear, or ""
    } rows[] = {
        {"0822060791214365F7", "", "Incorrect Reply Address"},  // reply address, right size
        {"0922070791214365F700", "Incorrect Reply Address, ignoring it...", ""},
        {"03700100", "Ignoring unknown UDH Information Element type 0x70", "MMS/EMS"},
        {"0405020000", "MMS/EMS message detected!", ""},
        {"09"
         "0003010201"
         "0102AABB",
         "Ignoring unknown UDH Information Element type 0x1", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.header);
        LogCapture log;
        // 8-bit text "Z" after the header.
        const std::string header = row.header;
        char udl[3];
        // UDL counts the header octets plus the one text octet, e.g. "03700100" (4 octets) gives
        // "05".
        std::snprintf(udl, sizeof udl, "%02X", static_cast<int>(header.size() / 2 + 1));
        const SmsMessage m = Decode(
            "00440081"
            "00"
            "04"
            "80302141256300" +
            std::string(udl) + header + "5A");
        EXPECT_EQ(m.kind, SmsKindDeliver);
        EXPECT_EQ(m.headerPresent, 1);
        EXPECT_STREQ(m.text, "Z");
        if (*row.logged) {
            EXPECT_TRUE(log.Contains(row.logged));
        }
        if (*row.absent) {
            EXPECT_FALSE(log.Contains(row.absent));
        }
    }
}

// First octet 03 sets both message-type bits. The result is SmsKindOther with a log line, not a
// rejection.
TEST(DecodePdu, UnknownTypeIsOnlyLogged) {
    LogCapture log;
    const SmsMessage m = Decode("0003FFFF");
    EXPECT_EQ(m.kind, SmsKindOther);
    EXPECT_EQ(m.statusReport, 0);
    EXPECT_TRUE(log.Contains("Kt: The PDU is not recognized"));
}

// coding is 0 for 7-bit, 1 for 8-bit and 2 for UCS2, as the table cases use. messageClass holds
// the class plus one, with 0 meaning none: 0xF0 (class 0) gives 1, 0xF6 (8-bit, class 2) gives 3,
// and 0x13 (class 3) gives 4.
TEST(DataCodingScheme, Octets) {
    struct Row {
        int dcs, coding, msbFirst, messageClass;
    } rows[] = {
        {0x00, 0, 0, 0}, {0x08, 2, 0, 0}, {0x04, 1, 0, 0}, {0xF6, 1, 0, 3}, {0x11, 0, 0, 2},
        {0xE0, 2, 0, 0}, {0x80, 0, 1, 0}, {0x40, 0, 0, 0}, {0xF0, 0, 0, 1}, {0xF4, 1, 0, 1},
        {0x18, 2, 0, 1}, {0x13, 0, 0, 4}, {0x84, 1, 0, 0}, {0xC0, 0, 0, 0}, {0x03, 0, 0, 0},
    };
    for (const Row& row : rows) {
        SmsMessage m;
        ApplyDataCodingScheme(row.dcs, m);
        EXPECT_EQ(m.coding, row.coding) << std::hex << row.dcs;
        EXPECT_EQ(m.msbFirst7bit, row.msbFirst) << std::hex << row.dcs;
        EXPECT_EQ(m.messageClass, row.messageClass) << std::hex << row.dcs;
    }
}

// ---- Rejections --------------------------------------------------------------

struct RejectCase {
    const char* pdu;
    // The length the card would announce, checked against the digits actually present.
    int reportedLength;
    const char* logged;
};

class RejectCases : public ::testing::TestWithParam<RejectCase> {};

// Each rejection must log both its own reason and the general invalid-PDU line.
TEST_P(RejectCases, GiveKindZeroWithReason) {
    LogCapture log;
    const SmsMessage m = DecodePdu(GetParam().pdu, GetParam().reportedLength);
    EXPECT_EQ(m.kind, SmsKindRejected);
    EXPECT_TRUE(log.Contains(GetParam().logged));
    EXPECT_TRUE(log.Contains("Kt: Invalid PDU detected!"));
}

// "0011000" has 7 digits, an odd count. The SUBMIT has 24 octets and a TPDU of 23, so 22 and 25
// match neither accepted length. The last PDU is announced by its whole 14 octets but stops before
// the UDL octet.
INSTANTIATE_TEST_SUITE_P(
    Pdus, RejectCases,
    ::testing::Values(RejectCase{"0011000", 3, "PDU is too short or has an odd length"},
                      RejectCase{"", 0, "PDU is too short or has an odd length"},
                      RejectCase{nullptr, 0, "PDU is too short or has an odd length"},
                      RejectCase{"00110G", 3, "PDU contains not only hexadecimal characters"},
                      RejectCase{"0011000B916407281553F80000AA0AE8329BFD4697D9EC37", 22,
                                 "PDU length is invalid (its reported size does not match"},
                      RejectCase{"0011000B916407281553F80000AA0AE8329BFD4697D9EC37", 25,
                                 "PDU length is invalid"},
                      // The user-data length octet is missing.
                      RejectCase{"0011000B916407281553F80000AA", 14,
                                 "(binary content is invalid) (err=0x84000011)"}));

// Each cut ends on an octet boundary, from 1 octet up to one short of the whole. Announcing cut/2,
// the whole length, passes the length check, so the refusal must come from the content.
TEST(DecodePdu, EveryTruncationIsRefused) {
    const std::string pdus[] = {
        "07917283010010F5040BC87238880900F10000993092516195800AE8329BFD4697D9EC37",
        "0791947101670000400B916407281553F80000803021412563000E06080412340302F3F2F8ED2603",
        "079194710167000006420B916407281553F8803021412563408030214135040A00",
        "0791947101670000000B916407281553F8000880302141256300120047007200FC00DF006500200"
        "3A9002020AC",
        "0011000B916407281553F80000AA0AE8329BFD4697D9EC37",
    };
    for (const std::string& pdu : pdus) {
        for (size_t cut = 2; cut < pdu.size(); cut += 2) {
            const std::string head = pdu.substr(0, cut);
            // Announced as exactly what is there, so only the content is wrong.
            const SmsMessage m = DecodePdu(head.c_str(), static_cast<int>(cut / 2));
            EXPECT_EQ(m.kind, SmsKindRejected) << head;
        }
    }
}

// The cut lies inside the user data, so originator and timestamp are already filled in when the
// decoder refuses.
TEST(DecodePdu, TruncationKeepsWhatWasRead) {
    // The user data stops half-way: the originator is already known.
    const std::string pdu = "07917283010010F5040BC87238880900F10000993092516195800AE8329BFD46";
    const SmsMessage m = DecodePdu(pdu.c_str(), TpduLength(pdu));
    EXPECT_EQ(m.kind, SmsKindRejected);
    EXPECT_STREQ(m.number.CStr(), "27838890001");
    EXPECT_STREQ(m.serviceCentreTime, "99/03/29,15:16:59+08");
}

// 24 octets announced is the whole PDU including its "00" field; the TPDU length of 23 is accepted
// as well.
TEST(DecodePdu, LengthAnnouncedWithoutServiceCentreField) {
    // Accepted when the digit count equals twice the announced length too.
    const std::string pdu = "0011000B916407281553F80000AA0AE8329BFD4697D9EC37";
    EXPECT_EQ(DecodePdu(pdu.c_str(), static_cast<int>(pdu.size() / 2)).kind, SmsKindSubmit);
}

// One octet more than the TPDU is accepted only with card facts for platform 3. Without facts, or
// with platform 2, it is refused.
TEST(DecodePdu, OneOctetShortOnlyOnPlatform3) {
    const std::string pdu =
        "07917283010010F5040BC87238880900F10000993092516195800AE8329BFD4697D9EC37";
    const int announced = TpduLength(pdu) + 1;
    GSM::CardFacts platform3;
    platform3.present = true;
    platform3.cardState = 3;
    platform3.platform = 3;
    EXPECT_EQ(DecodePdu(pdu.c_str(), announced, platform3).kind, SmsKindDeliver);
    EXPECT_EQ(DecodePdu(pdu.c_str(), announced).kind, SmsKindRejected);
    GSM::CardFacts platform2 = platform3;
    platform2.platform = 2;
    EXPECT_EQ(DecodePdu(pdu.c_str(), announced, platform2).kind, SmsKindRejected);
}

// Hex digits are read in lower case as well.
TEST(DecodePdu, AcceptsLowerCaseDigits) {
    const SmsMessage m = Decode("0011000b916407281553f80000aa0ae8329bfd4697d9ec37");
    EXPECT_EQ(m.kind, SmsKindSubmit);
    EXPECT_STREQ(m.text, "hellohello");
}

}  // namespace
