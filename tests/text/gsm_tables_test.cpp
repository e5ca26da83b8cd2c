// SPDX-License-Identifier: GPL-2.0-or-later
// The five character tables, checked exhaustively against the alphabet of
// 3GPP TS 23.038 written out independently here.
#include "kite/text/gsm_tables.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <vector>

namespace {

// Code points of a UTF-8 text (the test's own decoder, so the expectations
// below can be written as readable characters).
std::vector<int> CodePoints(const char* utf8) {
    // The input is taken as well-formed UTF-8, as every literal here is. The lead byte gives how
    // many continuation bytes follow, and each one adds six low bits. For example, "£" is C2 A3: u
    // starts as 0xC2 & 0x1F = 0x02, then becomes (0x02 << 6) | (0xA3 & 0x3F) = 0xA3.
    std::vector<int> out;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(utf8); *p;) {
        int u = *p;
        int extra = 0;
        // A lead byte of 0xF0 or above starts four bytes, 0xE0 three and 0xC0 two; any byte below
        // 0xC0, ASCII included, stands alone.
        if (u >= 0xF0)
            u &= 0x07, extra = 3;
        else if (u >= 0xE0)
            u &= 0x0F, extra = 2;
        else if (u >= 0xC0)
            u &= 0x1F, extra = 1;
        ++p;
        while (extra-- > 0) u = (u << 6) | (*p++ & 0x3F);
        out.push_back(u);
    }
    return out;
}

// The default alphabet in code order; "\x1B" stands for the escape code.
const char* const kAlphabet =
    "@£$¥èéùìòÇ\nØø\rÅå"
    "Δ_ΦΓΛΩΠΨΣΘΞ\x1B"
    "ÆæßÉ"
    " !\"#¤%&'()*+,-./"
    "0123456789:;<=>?"
    "¡ABCDEFGHIJKLMNO"
    "PQRSTUVWXYZÄÖÑÜ§"
    "¿abcdefghijklmno"
    "pqrstuvwxyzäöñüà";

// Codes reached after the escape 0x1B, each with the one-character UTF-8 text it stands for; any
// code not listed expects -1.
const std::map<int, const char*> kExtension = {
    {0x14, "^"}, {0x28, "{"}, {0x29, "}"}, {0x2F, "\\"}, {0x3C, "["},
    {0x3D, "~"}, {0x3E, "]"}, {0x40, "|"}, {0x65, "€"},
};

// An inclusive range of code points first..last and the GSM code they all become; -1 marks points
// with no code.
struct Fold {
    int first;
    int last;
    int code;
};

// Latin-1 letters the alphabet lacks and the letter each one becomes.
const Fold kLatinFolds[] = {
    {0xC0, 0xC3, 0x41}, {0xC8, 0xC8, 0x45}, {0xCA, 0xCB, 0x45}, {0xCC, 0xCF, 0x49},
    {0xD2, 0xD5, 0x4F}, {0xD9, 0xDB, 0x55}, {0xDD, 0xDD, 0x59}, {0xE1, 0xE3, 0x61},
    {0xE7, 0xE7, 0x09}, {0xEA, 0xEB, 0x65}, {0xED, 0xEF, 0x69}, {0xF3, 0xF5, 0x6F},
    {0xFA, 0xFB, 0x75}, {0xFD, 0xFD, 0x79}, {0xFF, 0xFF, 0x79},
};

// Latin-1 code points with no GSM code at all.
const Fold kLatinMissing[] = {
    {0x00, 0x09, -1}, {0x0B, 0x0C, -1}, {0x0E, 0x1F, -1}, {0x5B, 0x5E, -1}, {0x60, 0x60, -1},
    {0x7B, 0xA0, -1}, {0xA2, 0xA2, -1}, {0xA6, 0xA6, -1}, {0xA8, 0xBE, -1}, {0xD0, 0xD0, -1},
    {0xD7, 0xD7, -1}, {0xDE, 0xDE, -1}, {0xF0, 0xF0, -1}, {0xF7, 0xF7, -1}, {0xFE, 0xFE, -1},
};

// Each GSM code with every code point in U+0370..U+03EF that folds to it, either a Latin
// look-alike capital such as 0x41 "A" or one of the alphabet's own Greek capitals such as 0x10
// "Δ".
const std::map<int, std::vector<int>> kGreek = {
    {0x41, {0x0386, 0x0391, 0x03AC, 0x03B1}},
    {0x42, {0x0392, 0x03B2, 0x03D0}},
    {0x13, {0x0393, 0x03B3}},
    {0x10, {0x0394, 0x03B4}},
    {0x45, {0x0388, 0x0395, 0x03AD, 0x03B5}},
    {0x5A, {0x0396, 0x03B6}},
    {0x48, {0x0389, 0x0397, 0x03AE, 0x03B7}},
    {0x19, {0x0398, 0x03B8, 0x03D1}},
    {0x49, {0x038A, 0x0390, 0x0399, 0x03AA, 0x03AF, 0x03B9, 0x03CA}},
    {0x4B, {0x039A, 0x03BA}},
    {0x14, {0x039B, 0x03BB}},
    {0x4D, {0x039C, 0x03BC}},
    {0x4E, {0x039D, 0x03BD}},
    {0x1A, {0x039E, 0x03BE}},
    {0x4F, {0x038C, 0x039F, 0x03BF, 0x03CC}},
    {0x16, {0x03A0, 0x03C0, 0x03D6}},
    {0x50, {0x03A1, 0x03C1}},
    {0x18, {0x03A3, 0x03C2, 0x03C3}},
    {0x54, {0x03A4, 0x03C4}},
    {0x59, {0x038E, 0x03A5, 0x03AB, 0x03B0, 0x03C5, 0x03CB, 0x03CD, 0x03D2, 0x03D3, 0x03D4}},
    {0x12, {0x03A6, 0x03C6, 0x03D5}},
    {0x58, {0x03A7, 0x03C7}},
    {0x17, {0x03A8, 0x03C8}},
    {0x15, {0x038F, 0x03A9, 0x03C9, 0x03CE}},
};

// Linear scan returning 1 when u lies in any of the count inclusive ranges, else 0.
int InRanges(const Fold* folds, size_t count, int u) {
    for (size_t i = 0; i < count; ++i) {
        if (u >= folds[i].first && u <= folds[i].last) return 1;
    }
    return 0;
}

}  // namespace

// The size check comes first because a single mis-encoded character in kAlphabet would shift every
// later index and make all later codes disagree.
TEST(GsmTables, BasicAlphabetMapsEveryCode) {
    const std::vector<int> alphabet = CodePoints(kAlphabet);
    ASSERT_EQ(alphabet.size(), 128u);
    for (int code = 0; code < 128; ++code) {
        EXPECT_EQ(GSM::GsmCodeToUnicode(code), alphabet[code]) << "code " << code;
    }
    EXPECT_EQ(GSM::GsmCodeToUnicode(0x09), 0x00C7);  // capital C with cedilla
    // Values outside 0..127 have no character and must give -1.
    EXPECT_EQ(GSM::GsmCodeToUnicode(-1), -1);
    EXPECT_EQ(GSM::GsmCodeToUnicode(128), -1);
}

// Probes codes -1..256 against the nine entries, then every value from -1 to 0x10FFFF in reverse.
// ASSERT stops at the first mismatch so the million probes cannot flood the output.
TEST(GsmTables, ExtensionTableHoldsNineCharactersBothWays) {
    for (int code = -1; code <= 256; ++code) {
        const auto it = kExtension.find(code);
        const int expected = it == kExtension.end() ? -1 : CodePoints(it->second)[0];
        EXPECT_EQ(GSM::GsmExtensionToUnicode(code), expected) << "code " << code;
    }
    std::map<int, int> inverse;
    // The key is the first code point of each text, e.g. "€" is U+20AC and maps back to 0x65.
    for (const auto& [code, text] : kExtension) inverse[CodePoints(text)[0]] = code;
    for (int u = -1; u <= 0x10FFFF; ++u) {
        const auto it = inverse.find(u);
        const int expected = it == inverse.end() ? -1 : it->second;
        ASSERT_EQ(GSM::UnicodeToGsmExtension(u), expected) << "U+" << std::hex << u;
    }
}

// Each Latin-1 value falls in one of three classes, checked in this order: missing (-1), folded
// (the range's code) or a character of the alphabet (its own code).
TEST(GsmTables, LatinTableIsTheAlphabetPlusFolds) {
    const std::vector<int> alphabet = CodePoints(kAlphabet);
    for (int u = 0; u < 256; ++u) {
        int expected = -1;
        if (InRanges(kLatinMissing, std::size(kLatinMissing), u)) {
            expected = -1;
        } else if (InRanges(kLatinFolds, std::size(kLatinFolds), u)) {
            // The fold ranges do not overlap, so one entry sets expected; e.g. U+00E7 "ç" expects
            // 0x09, the code of "Ç".
            for (const Fold& f : kLatinFolds) {
                if (u >= f.first && u <= f.last) expected = f.code;
            }
        } else {
            // Everything else is a character of the alphabet itself.
            for (int code = 0; code < 128; ++code) {
                // Code 0x1B is the escape, not a character, so it is never a match; e.g. U+00E9
                // "é" is found at code 0x05.
                if (alphabet[code] == u && code != 0x1B) expected = code;
            }
            // A gap in the three lists stops the test here, naming the code point.
            ASSERT_NE(expected, -1)
                << "U+" << std::hex << u << " is neither listed nor in the alphabet";
        }
        EXPECT_EQ(GSM::LatinToGsm(u), expected) << "U+" << std::hex << u;
    }
    // Values outside 0..0xFF give -1 as well.
    EXPECT_EQ(GSM::LatinToGsm(-1), -1);
    EXPECT_EQ(GSM::LatinToGsm(0x100), -1);
}

// Inverts kGreek and checks every code point U+0370..U+03EF: listed ones give their code, e.g.
// U+03C3 "σ" gives 0x18, and all others give -1.
TEST(GsmTables, GreekTableFoldsToLookAlikes) {
    std::map<int, int> expected;
    for (const auto& [code, points] : kGreek) {
        for (int u : points) expected[u] = code;
    }
    for (int u = 0x0370; u < 0x03F0; ++u) {
        const auto it = expected.find(u);
        EXPECT_EQ(GSM::GreekToGsm(u), it == expected.end() ? -1 : it->second)
            << "U+" << std::hex << u;
    }
    // The capitals with a code of their own agree with the alphabet.
    const std::vector<int> alphabet = CodePoints(kAlphabet);
    // Codes 0x10..0x1A decode to Δ _ Φ Γ Λ Ω Π Ψ Σ Θ Ξ, so each Greek capital must map back to its
    // own code.
    for (int code = 0x10; code <= 0x1A; ++code) {
        if (code == 0x11) continue;  // low line, not Greek
        EXPECT_EQ(GSM::GreekToGsm(alphabet[code]), code);
    }
}
