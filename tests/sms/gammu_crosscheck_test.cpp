// SPDX-License-Identifier: GPL-2.0-or-later
// The codec against an independent implementation: gammu (python3-gammu)
// decodes what the library encodes, the library decodes what gammu
// encodes, and both decode the same received PDUs alike.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "gammu_oracle.h"
#include "kite/sms/pdu_decoder.h"
#include "kite/sms/pdu_encoder.h"
#include "kite/sms/sms_address.h"
#include "support/installed_dependency.h"
#include "support/locale_guard.h"

namespace {

// Both arrays are indexed by the library's coding value 0, 1 or 2. The first holds the name gammu
// prints, and the second the coding argument the oracle's encode takes.
const char* const kGammuCoding[] = {"Default_No_Compression", "8bit", "Unicode_No_Compression"};
const char* const kOracleCoding[] = {"7bit", "8bit", "ucs2"};

class GammuCrossCheck : public ::testing::Test {
  protected:
    void SetUp() override {
        // The host text the library works with is compared through Utf8ToHost, so the Latin-9
        // locale must be in force. Decoding one fixed PDU then probes whether the python3-gammu
        // oracle runs at all.
        locale_ = std::make_unique<LocaleGuard>(kLatin9Locale);
        REQUIRE_LOCALE(*locale_, kLatin9Locale);
        if (!RunGammuOracle({"decode", "0011000B916407281553F80000AA0AE8329BFD4697D9EC37"})
                 .available) {
            KITE_REQUIRE_INSTALLED(false, "python3-gammu (/usr/bin/python3 -c 'import gammu')");
        }
    }
    // The guard is kept for the test's lifetime so that the locale stays set while the test runs.
    std::unique_ptr<LocaleGuard> locale_;
};

int TpduLength(const std::string& pdu) {
    // The first hex pair is the service-centre length. Adding one covers the length octet itself,
    // so a PDU starting "07" with 38 octets gives 30.
    const int serviceCentre = std::stoi(pdu.substr(0, 2), nullptr, 16) + 1;
    return static_cast<int>(pdu.size()) / 2 - serviceCentre;
}

// "YY/MM/DD,hh:mm:ss+zz" as gammu prints a date: "20YY-MM-DD hh:mm:ss".
std::string GammuDate(const char* stamp) {
    // Fields are taken at fixed offsets 0, 3, 6 and 9, and the zone is dropped. For example
    // "08/03/12,14:52:36+04" becomes "2008-03-12 14:52:36".
    const std::string s = stamp;
    return "20" + s.substr(0, 2) + "-" + s.substr(3, 2) + "-" + s.substr(6, 2) + " " +
           s.substr(9, 8);
}

// ---- Library encodes, gammu decodes ---------------------------------------------

struct EncodeRow {
    const char* number;
    int coding;
    int messageClass;
    int report;
    const char* text;         // UTF-8; converted to host text first
    const char* gammuNumber;  // what gammu reads back
    const char* gammuText;    // UTF-8
    bool sameBytes;           // gammu builds the identical PDU
};

TEST_F(GammuCrossCheck, LibraryEncodesGammuDecodes) {
    const std::string long7bit(170, 'z');
    const std::string cut7bit(160, 'z');
    const EncodeRow rows[] = {
        {"+46708251358", 0, 0, 0, "hellohello", "+46708251358", "hellohello", true},
        {"+46708251358", 0, 0, 1, "hellohello", "+46708251358", "hellohello", true},
        {"0171 234567", 0, 1, 1, "Grüße {5€} [a]~|^\\ @£$¥_", "0171234567",
         "Grüße {5€} [a]~|^\\ @£$¥_", false},
        // The library folds letters the alphabet lacks to a close one.
        {"+49 (171) 555-1234", 0, 2, 0, "À bientôt ç", "+491715551234", "A bientot Ç", false},
        // The library sends the letters of a typed number as keypad digits.
        {"0800-FLOWERS", 0, 3, 0, "x", "08003569377", "x", false},
        {"+123", 0, 4, 0, long7bit.c_str(), "+123", cut7bit.c_str(), false},
        {"+123", 1, 0, 0, "raw data ü", "+123", "raw data ü", true},
        {"+123", 1, 2, 1, "raw", "+123", "raw", false},
        {"+123", 2, 0, 0, "Grüße € œ", "+123", "Grüße € œ", true},
        {"+123", 2, 4, 0, "Grüße € œ", "+123", "Grüße € œ", false},
    };
    // Each row is encoded with the same service centre, and gammu decodes the result. The library
    // class is gammu's plus one, so class 0 (none) shows as -1. The 170-character row expects
    // gammu to read back only the first 160.
    for (const EncodeRow& row : rows) {
        SCOPED_TRACE(row.text);
        SmsMessage m;
        m.number = row.number;
        m.serviceCenter = ParseAddressText("+491710760000");
        m.coding = row.coding;
        m.messageClass = row.messageClass;
        m.statusReportRequest = row.report;
        const std::string host = Utf8ToHost(row.text);
        std::strncpy(m.text, host.c_str(), SmsMessage::kMaxText);
        int length = 0;
        const std::string pdu = EncodeSubmit(m, &length).CStr();
        // The length EncodeSubmit reports must equal the TPDU octet count taken from the PDU
        // itself.
        ASSERT_EQ(length, TpduLength(pdu));

        const OracleRun decoded = RunGammuOracle({"decode", pdu});
        ASSERT_TRUE(decoded.available);
        EXPECT_EQ(decoded.fields.at("type"), "Submit");
        EXPECT_EQ(decoded.fields.at("smsc"), "+491710760000");
        EXPECT_EQ(decoded.fields.at("number"), row.gammuNumber);
        EXPECT_EQ(decoded.fields.at("coding"), kGammuCoding[row.coding]);
        EXPECT_EQ(decoded.fields.at("class"), std::to_string(row.messageClass - 1));
        const std::string expectedText =
            row.coding == SmsCoding8bit ? Hex(Utf8ToHost(row.gammuText)) : Hex(row.gammuText);
        EXPECT_EQ(decoded.fields.at("text"), expectedText);

        // gammu's decoding does not show the status-report request, so its
        // own encoding of the same message is the reference for that bit.
        const OracleRun reference = RunGammuOracle(
            {"encode", "+491710760000", row.gammuNumber, kOracleCoding[row.coding],
             std::to_string(row.messageClass - 1), std::to_string(row.report),
             Hex(row.coding == SmsCoding8bit ? Utf8ToHost(row.gammuText) : row.gammuText), "-"});
        ASSERT_TRUE(reference.available);
        const std::string gammuPdu = reference.output.substr(0, reference.output.find('\n'));
        // The service-centre part here is 8 octets, 16 hex digits, so digits 16 and 17 are the
        // first TPDU octet. That octet carries the status-report request gammu does not decode.
        EXPECT_EQ(pdu.substr(16, 2), gammuPdu.substr(16, 2)) << "first octet";
        // Only rows marked sameBytes must match gammu's PDU in full.
        if (row.sameBytes) {
            EXPECT_EQ(pdu, gammuPdu);
        }
    }
}

// ---- gammu encodes, library decodes ----------------------------------------------

struct DecodeRow {
    const char* number;
    int coding;
    int gammuClass;
    const char* text;  // UTF-8
    const char* header;
    const char* libraryNumber;
    const char* libraryText;  // UTF-8 before conversion to host text
};

TEST_F(GammuCrossCheck, GammuEncodesLibraryDecodes) {
    const DecodeRow rows[] = {
        {"+46708251358", 0, -1, "hellohello", "-", "+46708251358", "hellohello"},
        {"0171234567", 0, 0, "a{b}€ [x] ~|^\\", "-", "0171234567", "a{b}€ [x] ~|^\\"},
        {"Vodafone", 0, 1, "Hi", "-", "Vodafone", "Hi"},
        {"+123", 1, 2, "bytes", "-", "+123", "bytes"},
        {"+123", 2, 3, "Grüße €", "-", "+123", "Grüße €"},
        {"+123", 2, -1, "ΩΔ€", "-", "+123", "€"},  // no Latin-9 form for Greek
        {"+123", 0, -1, "second", "050003A70302", "+123", "second"},
        {"+123", 0, -1, "second", "06080412340302", "+123", "second"},
        {"+123", 1, -1, "data", "0822060791214365F7", "+123", "data"},
        {"+123", 0, 2, "data", "03700100", "+123", "data"},
        {"+123", 2, -1, "Grüße", "0605040B840000", "+123", "Grüße"},
    };
    for (const DecodeRow& row : rows) {
        SCOPED_TRACE(std::string(row.text) + " " + row.header);
        // 8-bit rows hand gammu host bytes so that both sides compare the same bytes. The header
        // column "-" means no user-data header.
        const std::string raw = row.coding == SmsCoding8bit ? Utf8ToHost(row.text) : row.text;
        const OracleRun encoded =
            RunGammuOracle({"encode", "+491710760000", row.number, kOracleCoding[row.coding],
                            std::to_string(row.gammuClass), "0", Hex(raw), row.header});
        ASSERT_TRUE(encoded.available);
        // The oracle's first output line is the PDU.
        const std::string pdu = encoded.output.substr(0, encoded.output.find('\n'));
        ASSERT_FALSE(pdu.empty());
        const SmsMessage m = DecodePdu(pdu.c_str(), TpduLength(pdu));
        EXPECT_EQ(m.kind, SmsKindSubmit);
        EXPECT_STREQ(AddressToText(m.serviceCenter).CStr(), "+491710760000");
        EXPECT_STREQ(m.number.CStr(), row.libraryNumber);
        EXPECT_EQ(m.coding, row.coding);
        // gammu's -1 for no class maps to library class 0. headerPresent must be set exactly when
        // a header was passed.
        EXPECT_EQ(m.messageClass, row.gammuClass + 1);
        EXPECT_EQ(m.headerPresent, std::strcmp(row.header, "-") != 0);
        EXPECT_EQ(std::string(m.text), Utf8ToHost(row.libraryText));
    }
}

// ---- Received PDUs, both decoders -------------------------------------------------

TEST_F(GammuCrossCheck, ReceivedPdusDecodeAlike) {
    const char* const pdus[] = {
        "0791947101670000000B916407281553F80000803021412563001D50797A5CD6816A9B3268C30B6F7C1B94"
        "7893DAF436C00D65F302",
        "0791947101670000000B916407281553F8000880302141256300120047007200FC00DF0065002003A90020"
        "20AC",
        "0791947101670000000B916407281553F800F6803021412563000401414242",
        "0791947101670000000ED0D637396C7EBBCB00008030214125630002C834",
        "0791947101670000000A81101732547600F0803021412563000178",
        "0791947101670000400B916407281553F80000803021412563000D050003A70302E6E5F1DB4D06",
        "0791947101670000400B916407281553F80000803021412563000E06080412340302F3F2F8ED2603",
        "0004"
        "0791214365F7"
        "0011"
        "80302141256340"
        "00",
        "079194710167000006420B916407281553F8803021412563408030214135040A00",
        "079194710167000006420B916407281553F8803021412563408030214135040A45",
    };
    // Each PDU goes through both decoders. Status reports are compared by type, times and status,
    // and deliveries by coding, class, time and text.
    for (const char* pdu : pdus) {
        SCOPED_TRACE(pdu);
        const SmsMessage m = DecodePdu(pdu, TpduLength(pdu));
        const OracleRun gammu = RunGammuOracle({"decode", pdu});
        ASSERT_TRUE(gammu.available);
        const auto& g = gammu.fields;
        EXPECT_STREQ(AddressToText(m.serviceCenter).CStr(), g.at("smsc").c_str());
        EXPECT_STREQ(m.number.CStr(), g.at("number").c_str());
        if (m.statusReport) {
            EXPECT_EQ(g.at("type"), "Status_Report");
            EXPECT_EQ(m.kind, SmsKindOther);
            // GammuDate yields exactly 19 characters, so only the first 19 of gammu's date are
            // compared and the rest is ignored.
            EXPECT_EQ(GammuDate(m.serviceCentreTime), g.at("datetime").substr(0, 19));
            EXPECT_EQ(GammuDate(m.dischargeTime), g.at("smscdatetime").substr(0, 19));
            EXPECT_EQ(std::to_string(m.status), g.at("status"));
            continue;
        }
        EXPECT_EQ(g.at("type"), "Deliver");
        EXPECT_EQ(m.kind, SmsKindDeliver);
        EXPECT_EQ(kGammuCoding[m.coding], g.at("coding"));
        EXPECT_EQ(std::to_string(m.messageClass - 1), g.at("class"));
        EXPECT_EQ(GammuDate(m.serviceCentreTime), g.at("datetime").substr(0, 19));
        // gammu prints 8-bit data raw and other text as UTF-8.
        std::string gammuText;
        const std::string& hex = g.at("text");
        // The hex text is turned back into bytes two digits at a time, and an odd trailing digit
        // is ignored.
        for (size_t i = 0; i + 1 < hex.size(); i += 2) {
            gammuText += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
        }
        // 8-bit data is compared raw, and other text only after conversion from UTF-8 to host
        // text.
        EXPECT_EQ(std::string(m.text),
                  m.coding == SmsCoding8bit ? gammuText : Utf8ToHost(gammuText));
    }
}

}  // namespace
