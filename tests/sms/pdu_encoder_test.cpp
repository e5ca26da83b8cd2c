// SPDX-License-Identifier: GPL-2.0-or-later
// Building SMS-SUBMIT PDUs and the user-data packers.
#include "kite/sms/pdu_encoder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "kite/frame/result.h"
#include "kite/sms/pdu_decoder.h"
#include "kite/sms/pdu_hex.h"
#include "kite/sms/sms_address.h"
#include "kite/sms/sms_packers.h"
#include "support/installed_dependency.h"
#include "support/locale_guard.h"
#include "support/log_capture.h"

namespace {

// Packs the codes as septets after headerOctets octets of user-data header and returns the hex the
// packer wrote.
std::string Pack7(const std::string& codes, int headerOctets) {
    HexWriter writer;
    {
        // The packer is closed in its own block before the text is read: Pack writes whole octets
        // only, so the last partial octet (one bit for "hellohe") reaches the writer only when the
        // packer goes out of scope.
        SMS::Packer7bit packer(&writer, headerOctets);
        packer.Pack(codes.data(), static_cast<int>(codes.size()));
    }
    return writer.Text();
}

TEST(Packer7bit, StandardPacking) {
    // Ten septets are 70 bits, which round up to 9 octets or 18 hex digits; one septet still takes
    // a whole octet.
    EXPECT_EQ(Pack7("hellohello", 0), "E8329BFD4697D9EC37");
    EXPECT_EQ(Pack7("h", 0), "68");
    EXPECT_EQ(Pack7("hellohe", 0), "E8329BFD469701");   // 49 bits: one bit in the last octet
    EXPECT_EQ(Pack7("hellohel", 0), "E8329BFD4697D9");  // 8 septets fill 7 octets exactly
    EXPECT_EQ(Pack7("", 0), "");
}

TEST(Packer7bit, FillBitsAfterAHeader) {
    // After 6 header octets one fill bit comes first; after 7 none.
    EXPECT_EQ(Pack7("second", 6), "E6E5F1DB4D06");
    EXPECT_EQ(Pack7("second", 7), "F3F2F8ED2603");
}

TEST(Packer7bit, PacksAcrossCalls) {
    HexWriter writer;
    {
        SMS::Packer7bit packer(&writer, 0);
        // Two calls of 5 septets must give the same octets as one call of 10, so the bits left
        // over from the first call carry into the second.
        packer.Pack("hello", 5);
        packer.Pack("hello", 5);
    }
    // Each call flushes whole octets only; the packing stays continuous.
    EXPECT_STREQ(writer.Text(), "E8329BFD4697D9EC37");
}

TEST(Packer8bit, WritesBytesAndLogsDumps) {
    LogCapture log;
    HexWriter writer;
    // Only the count of 2 bytes is written, but the input dump shows all 3 characters of the
    // string, so the dump reads up to the terminator rather than up to the count.
    SMS::Packer8bit(&writer).Pack("AB\xFF", 2);
    EXPECT_STREQ(writer.Text(), "4142");
    EXPECT_TRUE(log.Contains("Input Unicode SMS string (3 characters):"));
    EXPECT_TRUE(log.Contains("16-bit: 41 42 ff "));
    EXPECT_TRUE(log.Contains("Output 8-bit SMS string (2 characters):"));
    EXPECT_TRUE(log.Contains("8-bit: 41 42 "));
}

TEST(Packer8bit, DumpLinesHold64Bytes) {
    LogCapture log;
    HexWriter writer;
    const std::string text(70, 'a');
    SMS::Packer8bit(&writer).Pack(text.c_str(), 70);
    std::string first64;
    for (int i = 0; i < 64; ++i) first64 += "61 ";
    EXPECT_TRUE(log.Contains("8-bit: " + first64));
    // 70 bytes make one dump line of 64 and a second line of the remaining 6.
    EXPECT_TRUE(log.Contains("8-bit: 61 61 61 61 61 61 "));
}

TEST(Packer8bit, NullTextIsAnInvalidArgument) {
    HexWriter writer;
    try {
        SMS::Packer8bit(&writer).Pack(nullptr, 3);
        FAIL() << "no exception";
    } catch (KtResult code) {
        EXPECT_EQ(code, KtErrorInvalidArgument);
    }
    // Given an empty string and a count of 3, the packer writes nothing, so it stops at the
    // terminator before reaching the count.
    SMS::Packer8bit(&writer).Pack("", 3);
    EXPECT_STREQ(writer.Text(), "");
}

TEST(Packer16bit, HostCharactersAsUcs2) {
    {
        LocaleGuard guard(kLatin9Locale);
        REQUIRE_LOCALE(guard, kLatin9Locale);
        HexWriter writer;
        SMS::Packer16bit(&writer).Pack("A\xA4\xE4", 3);  // A € ä
        // Each host character becomes four hex digits, high byte first, after conversion through
        // the current locale.
        EXPECT_STREQ(writer.Text(), "004120AC00E4");
    }
    LocaleGuard utf8(kUtf8Locale);
    REQUIRE_LOCALE(utf8, kUtf8Locale);
    HexWriter writer;
    SMS::Packer16bit(&writer).Pack("A\xC4", 2);  // a lone lead byte has no value
    // In UTF-8 the lone lead byte cannot be converted and is written as FFFF; the 'A' before it is
    // unaffected.
    EXPECT_STREQ(writer.Text(), "0041FFFF");
}

SmsMessage Outgoing(const char* number, const char* text) {
    SmsMessage m;
    m.number = number;
    // strncpy pads the rest of the first kMaxText bytes with zeros and writes no terminator when
    // the text is kMaxText or longer.
    std::strncpy(m.text, text, SmsMessage::kMaxText);
    return m;
}

TEST(EncodeSubmit, WholePdu) {
    SmsMessage m = Outgoing("+46708251358", "hellohello");
    m.serviceCenter = ParseAddressText("+491710760000");
    m.validityPeriod = 0xAA;
    int length = 0;
    EXPECT_STREQ(EncodeSubmit(m, &length).CStr(),
                 "0791947101670000"
                 "11"
                 "00"
                 "0B916407281553F8"
                 "00"
                 "00"
                 "AA"
                 "0A"
                 "E8329BFD4697D9EC37");
    // The PDU is 62 hex digits, or 31 octets; the reported length leaves out the 8-octet
    // service-centre field (07 91 and six digit octets), so it is 23.
    EXPECT_EQ(length, 23);
}

TEST(EncodeSubmit, FirstOctetAndCodingScheme) {
    struct Row {
        int coding, messageClass, report;
        const char* first;
        const char* dcs;
    } rows[] = {
        {0, 0, 0, "11", "00"},  {0, 1, 0, "11", "10"}, {0, 4, 1, "31", "13"},
        {1, 0, 0, "11", "04"},  {1, 3, 0, "11", "16"}, {2, 0, 0, "11", "08"},
        {2, 2, 0, "11", "19"},  {0, 9, 0, "11", "00"},  // not a class: sent without one
        {7, 0, 0, "11", "00"},                          // not a coding: sent as 7-bit
        {0, -3, 0, "11", "00"},                         // not a class either
    };
    for (const Row& row : rows) {
        SmsMessage m = Outgoing("123", "x");
        m.coding = row.coding;
        m.messageClass = row.messageClass;
        m.statusReportRequest = row.report;
        // The length pointer may be null when only the text of the PDU is wanted.
        const std::string pdu = EncodeSubmit(m, nullptr).CStr();
        // 0181 <first> 00 038121F3 00 <DCS> 00 <UDL> <UD>
        EXPECT_EQ(pdu.substr(0, 4), "0181");
        EXPECT_EQ(pdu.substr(4, 2), row.first);
        EXPECT_EQ(pdu.substr(6, 12), "00038121F300");
        EXPECT_EQ(pdu.substr(18, 2), row.dcs) << row.coding << "/" << row.messageClass;
    }
}

// The user-data length octet and the decoded text length of a message.
void ExpectCut(const SmsMessage& m, int udl, size_t decodedLength) {
    int length = 0;
    const KtString pdu = EncodeSubmit(m, &length);
    const std::string hex = pdu.CStr();
    // 0181 11 00 <03 81 21F3> 00 <DCS> 00 <UDL>
    EXPECT_EQ(std::stoi(hex.substr(22, 2), nullptr, 16), udl);
    // The length excludes the two-octet empty service-centre field "0181".
    EXPECT_EQ(static_cast<int>(hex.size()) / 2 - 2, length);
    const SmsMessage back = DecodePdu(pdu.CStr(), length);
    EXPECT_EQ(back.kind, SmsKindSubmit);
    EXPECT_EQ(std::strlen(back.text), decodedLength);
}

TEST(EncodeSubmit, TextIsCutToTheCapacityOfItsCoding) {
    SmsMessage m = Outgoing("123", "");
    std::memset(m.text, 'a', 160);
    ExpectCut(m, 160, 160);
    m.coding = SmsCoding8bit;
    ExpectCut(m, 140, 140);
    m.coding = SmsCodingUcs2;
    // UCS-2 also caps the user data at 140 octets, which is only 70 two-octet characters.
    ExpectCut(m, 140, 70);
}

TEST(EncodeSubmit, ExtensionCharactersCountTwice) {
    SmsMessage m = Outgoing("123", "");
    std::memset(m.text, '{', 80);
    ExpectCut(m, 160, 80);  // 80 pairs fill the 160 septets exactly
    m.text[0] = 'a';
    std::memset(m.text + 1, '{', 80);
    int length = 0;
    const std::string pdu = EncodeSubmit(m, &length).CStr();
    // 161 codes: the 160th is an ESC whose follower is cut off.
    EXPECT_EQ(pdu.substr(22, 2), "A0");
    // 160 septets are 1120 bits, exactly 140 octets, so septet 159 fills bits 1113 to 1119;
    // shifting the last octet right by one drops the bit below it.
    const std::string last = pdu.substr(pdu.size() - 2);
    // Septet 159 (ESC, 0x1B) sits in the top 7 bits of the last octet.
    EXPECT_EQ(std::stoi(last, nullptr, 16) >> 1, 0x1B);
    const SmsMessage back = DecodePdu(pdu.c_str(), length);
    // The decoder drops the ESC that has no follower, which leaves 'a' and 79 braces.
    EXPECT_EQ(std::string(back.text), "a" + std::string(79, '{'));
}

TEST(EncodeSubmit, UnterminatedTextStaysInItsArray) {
    SmsMessage m = Outgoing("123", "");
    std::memset(m.text, 'b', sizeof m.text);  // no terminator at all
    int length = 0;
    const KtString pdu = EncodeSubmit(m, &length);
    // Even with no terminator in the array, the encoded text stops at the 160-septet capacity of
    // 7-bit coding.
    EXPECT_EQ(std::strlen(DecodePdu(pdu.CStr(), length).text), 160u);
}

TEST(EncodeSubmit, RoundTrip) {
    LocaleGuard guard(kLatin9Locale);
    REQUIRE_LOCALE(guard, kLatin9Locale);
    struct Row {
        int coding;
        const char* text;
        const char* back;
    } rows[] = {
        {0,
         "Gr\xFC\xDF"
         "e {5\xA4} [x]",
         "Gr\xFC\xDF"
         "e {5\xA4} [x]"},
        // The library folds accented letters the alphabet lacks.
        {0, "\xC0 bient\xF4t", "A bientot"},
        {1, "raw \x01\xFF", "raw \x01\xFF"},
        {2, "\xA4 \xBD \xE9", "\xA4 \xBD \xE9"},  // € œ é
    };
    for (const Row& row : rows) {
        // The typed number with spaces, parentheses and a dash must come back as digits only, and
        // class 2 together with the coding must survive the round trip unchanged.
        SmsMessage m = Outgoing("+49 (171) 555-1234", row.text);
        m.coding = row.coding;
        m.messageClass = 2;
        m.serviceCenter = ParseAddressText("+4917");
        int length = 0;
        const KtString pdu = EncodeSubmit(m, &length);
        const SmsMessage back = DecodePdu(pdu.CStr(), length);
        EXPECT_EQ(back.kind, SmsKindSubmit);
        EXPECT_STREQ(back.number.CStr(), "+491715551234");
        EXPECT_STREQ(AddressToText(back.serviceCenter).CStr(), "+4917");
        EXPECT_EQ(back.coding, row.coding);
        EXPECT_EQ(back.messageClass, 2);
        EXPECT_STREQ(back.text, row.back);
    }
}

}  // namespace
