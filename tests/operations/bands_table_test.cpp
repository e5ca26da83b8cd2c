// SPDX-License-Identifier: GPL-2.0-or-later
// The band table and the reading of "_OPBM?" answer lines in both styles.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "kite/frame/kt_string.h"
#include "kite/frame/result.h"
#include "kite/operations/band_table.h"
#include "kite/transport/line.h"

// names holds one entry per bit position. BandName and BandBit must be inverses for every bit the
// table counts.
TEST(BandTable, NamesAndBitsMatchBothWays) {
    const char* const names[] = {"EGSM",  "DCS",   "PCS",  "G850", "U2100", "U1900",
                                 "U1700", "U17IV", "U850", "U800", "U900",  "U17IX"};
    for (int bit = 0; bit < GSM::kBandCount; ++bit) {
        EXPECT_STREQ(GSM::BandName(1 << bit), names[bit]);
        EXPECT_EQ(GSM::BandBit(names[bit]), 1 << bit);
    }
}

// An application names bands by the public bits; each must reach the card
// under its own name.
TEST(BandTable, PublicBitsNameTheirBands) {
    // The names are checked, and the OR of all public bits is compared with KtBandAll, so no band
    // is missing and no stray bit is included.
    const std::pair<int, const char*> bands[] = {
        {KtBandEgsm, "EGSM"},   {KtBandDcs, "DCS"},     {KtBandPcs, "PCS"},
        {KtBandG850, "G850"},   {KtBandU2100, "U2100"}, {KtBandU1900, "U1900"},
        {KtBandU1700, "U1700"}, {KtBandU17IV, "U17IV"}, {KtBandU850, "U850"},
        {KtBandU800, "U800"},   {KtBandU900, "U900"},   {KtBandU17IX, "U17IX"}};
    int all = 0;
    for (const auto& [bit, name] : bands) {
        EXPECT_STREQ(GSM::BandName(bit), name);
        all |= bit;
    }
    EXPECT_EQ(all, KtBandAll);
}

TEST(BandTable, LookupsAtTheirEdges) {
    // 0x0C has bits 2 and 3 set, and the lower one, PCS, wins. 0x1001 and -1 both have bit 0 set,
    // which gives EGSM.
    EXPECT_STREQ(GSM::BandName(0x0C), "PCS") << "the lowest set bit decides";
    EXPECT_STREQ(GSM::BandName(0x1001), "EGSM");
    EXPECT_STREQ(GSM::BandName(-1), "EGSM");
    // No bit, or only bits past the table (12, or the sign bit), gives the empty name.
    EXPECT_STREQ(GSM::BandName(0), "");
    EXPECT_STREQ(GSM::BandName(0x1000), "");
    EXPECT_STREQ(GSM::BandName(static_cast<int>(0x80000000u)), "");
    // BandBit wants an exact, case-sensitive match of the whole text. "ANY" is not a table entry,
    // so it gives 0.
    EXPECT_EQ(GSM::BandBit("egsm"), 0) << "case-sensitive";
    EXPECT_EQ(GSM::BandBit("EGSM "), 0) << "whole text";
    EXPECT_EQ(GSM::BandBit("EGS"), 0);
    EXPECT_EQ(GSM::BandBit(""), 0);
    EXPECT_EQ(GSM::BandBit("ANY"), 0);
}

// Of these four card types, only 0x1900 and 0x1B00 quote their band names.
TEST(BandTable, QuotedStyleBelongsToTwoCardTypes) {
    EXPECT_TRUE(GSM::BandsQuoted(0x1900));
    EXPECT_TRUE(GSM::BandsQuoted(0x1B00));
    EXPECT_FALSE(GSM::BandsQuoted(0x1A00));
    EXPECT_FALSE(GSM::BandsQuoted(0x1220));
}

TEST(BandLine, BothStylesAndTheirMalformedLines) {
    // name and enabled are compared only when the line is expected to be well formed.
    struct Case {
        const char* what;
        const char* line;
        bool quoted;
        KtResult result;
        bool wellFormed;
        const char* name;
        bool enabled;
    };
    // Bare lines need a name before a colon and must end in 0 or 1, with any text allowed between.
    // Quoted lines allow leading blanks, then need a quoted name, a comma and a final digit.
    const Case cases[] = {
        {"bare enabled", "EGSM:1", false, KtSuccess, true, "EGSM", true},
        {"bare disabled with blank", "DCS: 0", false, KtSuccess, true, "DCS", false},
        {"bare, text before the digit", "U2100: state 1", false, KtSuccess, true, "U2100", true},
        {"bare, name outside the table", "XYZ:1", false, KtSuccess, true, "XYZ", true},
        {"bare without colon", "EGSM 1", false, KtSuccess, false, "", false},
        {"bare with colon first", ":1", false, KtSuccess, false, "", false},
        {"bare ending in another digit", "EGSM: 2", false, KtSuccess, false, "", false},
        {"bare ending in the colon", "EGSM:", false, KtSuccess, false, "", false},
        {"bare, trailing blank", "EGSM: 1 ", false, KtSuccess, false, "", false},
        {"bare, empty line", "", false, KtSuccess, false, "", false},
        {"quoted enabled", "\"EGSM\",1", true, KtSuccess, true, "EGSM", true},
        {"quoted with leading blanks", "   \"PCS\",0", true, KtSuccess, true, "PCS", false},
        {"quoted without state", "\"PCS\"", true, KtSuccess, false, "PCS", false},
        {"quoted ending in a letter", "\"PCS\",on", true, KtSuccess, false, "PCS", false},
        {"bare line on a quoting card", "EGSM: 1", true, KtErrorUnexpectedAnswer, false, "", false},
    };
    // Each case gets a fresh Line and BandLine, so nothing carries over from the case before.
    for (const Case& c : cases) {
        GSM::Line line(c.line);
        GSM::BandLine band;
        KtResult rc = KtSuccess;
        try {
            band = GSM::ReadBandLine(line, c.quoted);
        } catch (KtResult code) {
            rc = code;
        }
        EXPECT_EQ(rc, c.result) << c.what;
        EXPECT_EQ(band.wellFormed, c.wellFormed) << c.what;
        if (band.wellFormed) {
            EXPECT_STREQ(band.name.CStr(), c.name) << c.what;
            EXPECT_EQ(band.enabled, c.enabled) << c.what;
        }
    }
}

TEST(BandLine, KeyMatchAndStateDigit) {
    // Matching compares the start of the line with the key, so a quoted key must include its
    // quotes, and a line shorter than the key ("PC") never matches.
    EXPECT_TRUE(GSM::IsBandLineFor("PCS: 1", "PCS"));
    EXPECT_TRUE(GSM::IsBandLineFor("\"PCS\",1", "\"PCS\""));
    EXPECT_FALSE(GSM::IsBandLineFor("DCS: 1", "PCS"));
    EXPECT_FALSE(GSM::IsBandLineFor("PC", "PCS"));
    bool enabled = false;
    // Only the last character is read: '1' sets enabled, '0' clears it, and anything else, or an
    // empty line, gives false.
    EXPECT_TRUE(GSM::EndsInBandState("PCS: 1", &enabled));
    EXPECT_TRUE(enabled);
    EXPECT_TRUE(GSM::EndsInBandState("PCS: 0", &enabled));
    EXPECT_FALSE(enabled);
    EXPECT_FALSE(GSM::EndsInBandState("PCS:", &enabled));
    EXPECT_FALSE(GSM::EndsInBandState("", &enabled));
}
