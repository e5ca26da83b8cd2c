// SPDX-License-Identifier: GPL-2.0-or-later
// The band operations against the simulated card, in both answer styles.
#include <gtest/gtest.h>

#include "kite/kite.h"
#include "network_card_fixture.h"
#include "support/log_capture.h"

namespace {

// Band helpers on top of the registered-card fixture: they switch the answer style and read the
// simulated card's band state directly.
class BandOperations : public RegisteredCard {
  protected:
    // A card of a type that quotes its band names.
    void UseQuotedStyle() {
        // The simulator's answer style and the card type the library sees change together, so both
        // sides agree that band names are quoted.
        sim.Edit([](cardsim::CardState& s) { s.bandsQuoted = true; });
        ChangeCard([](PwCardInfo& r) { r.cardType = 0x1900; });
    }
    // Reads the simulator's state, not the library's answer. A name the card lacks counts as
    // disabled.
    bool BandEnabled(const std::string& name) {
        for (const cardsim::Band& b : sim.Snapshot().bands) {
            if (b.name == name) return b.enabled;
        }
        return false;
    }
};

// EGSM, DCS, PCS, G850, U2100, U1900, U850; enabled EGSM, DCS, U2100.
constexpr int kCardBands = 0x13F;
// In the band table's order, 0x13F is bits 0 to 5 plus bit 8, and 0x013 is bits 0, 1 and 4.
constexpr int kCardEnabled = 0x013;

}  // namespace

// Both answer styles must give the same two masks, and a null output pointer is refused.
TEST_F(BandOperations, AllBandStatesInBothStyles) {
    ASSERT_TRUE(BringUp());
    int supported = -1;
    int enabled = -1;
    ASSERT_EQ(KtGetBandStates(&supported, &enabled), 0);
    EXPECT_EQ(supported, kCardBands);
    EXPECT_EQ(enabled, kCardEnabled);
    UseQuotedStyle();
    ASSERT_EQ(KtGetBandStates(&supported, &enabled), 0);
    EXPECT_EQ(supported, kCardBands);
    EXPECT_EQ(enabled, kCardEnabled);
    EXPECT_EQ(KtGetBandStates(nullptr, &enabled), KtErrorInvalidArgument);
    EXPECT_EQ(KtGetBandStates(&supported, nullptr), KtErrorInvalidArgument);
}

TEST_F(BandOperations, UnknownAndMalformedLinesAreSkipped) {
    ASSERT_TRUE(BringUp());
    int supported = -1;
    int enabled = -1;
    // XYZ is well formed but outside the table, so it adds no bit. EGSM and DCS give supported
    // 0x003, and only EGSM gives enabled 0x001.
    sim.Script("AT_OPBM?", {"EGSM:1", "DCS:0", "XYZ:1"}, "OK", 1);
    ASSERT_EQ(KtGetBandStates(&supported, &enabled), 0);
    EXPECT_EQ(supported, 0x003);
    EXPECT_EQ(enabled, 0x001);

    LogCapture log;
    // Only "U850: 1" is accepted, giving bit 8 (0x100). The other three lines are malformed and
    // each logs the format line once, three in all.
    sim.Script("AT_OPBM?", {"EGSM 1", ":1", "PCS: x", "U850: 1"}, "OK", 1);
    ASSERT_EQ(KtGetBandStates(&supported, &enabled), 0);
    EXPECT_EQ(supported, 0x100);
    EXPECT_EQ(enabled, 0x100);
    EXPECT_EQ(log.Count("Kt: KtGetBandStates(): _OPBM answer is incorrectly formatted, ignoring "
                        "line..."),
              3);
}

TEST_F(BandOperations, QuotedCardRejectsABareLine) {
    ASSERT_TRUE(BringUp());
    UseQuotedStyle();
    int supported = -1;
    int enabled = -1;
    // On a quoting card, a bare line fails the whole call instead of being skipped.
    sim.Script("AT_OPBM?", {"\"EGSM\",1", "DCS: 1"}, "OK", 1);
    EXPECT_EQ(KtGetBandStates(&supported, &enabled), KtErrorUnexpectedAnswer);
    // A failed final result keeps what was collected.
    sim.Script("AT_OPBM?", {"\"EGSM\",1"}, "+CME ERROR: 100", 1);
    // The CME error is returned while the masks keep the EGSM bit already read from the first
    // line.
    EXPECT_EQ(KtGetBandStates(&supported, &enabled), KtCmeError(100));
    EXPECT_EQ(supported, 0x001);
    EXPECT_EQ(enabled, 0x001);
}

TEST_F(BandOperations, OneBandState) {
    ASSERT_TRUE(BringUp());
    int supported = -1;
    int enabled = -1;
    // 0x001 is EGSM, which the card lists as supported and enabled.
    ASSERT_EQ(KtGetBandState(0x001, &supported, &enabled), 0);
    EXPECT_EQ(supported, 1);
    EXPECT_EQ(enabled, 1);
    // 0x0C names PCS: bit 3 is ignored.
    ASSERT_EQ(KtGetBandState(0x0C, &supported, &enabled), 0);
    EXPECT_EQ(supported, 1);
    EXPECT_EQ(enabled, 0);
    // A band the card does not list.
    ASSERT_EQ(KtGetBandState(0x400, &supported, &enabled), 0);
    EXPECT_EQ(supported, 0);
    EXPECT_EQ(enabled, 0);
    UseQuotedStyle();
    // 0x010 is U2100, enabled on the card, and it is also found in quoted style.
    ASSERT_EQ(KtGetBandState(0x010, &supported, &enabled), 0);
    EXPECT_EQ(supported, 1);
    EXPECT_EQ(enabled, 1);
}

TEST_F(BandOperations, OneBandStateRefusals) {
    ASSERT_TRUE(BringUp());
    int supported = -1;
    int enabled = -1;
    Mark();
    // A mask of 0, a bit past the table (0x1000 is bit 12) and a null output are all refused
    // before any band command goes out.
    EXPECT_EQ(KtGetBandState(0, &supported, &enabled), KtErrorInvalidArgument);
    EXPECT_EQ(KtGetBandState(0x1000, &supported, &enabled), KtErrorInvalidArgument);
    EXPECT_EQ(KtGetBandState(1, nullptr, &enabled), KtErrorInvalidArgument);
    EXPECT_EQ(KtGetBandState(1, &supported, nullptr), KtErrorInvalidArgument);
    EXPECT_EQ(SentSinceMark("AT_OPBM*"), 0);
    // The matching line must end in its state digit; other lines do not matter.
    sim.Script("AT_OPBM?", {"DCS: x", "EGSM: on"}, "OK", 1);
    EXPECT_EQ(KtGetBandState(1, &supported, &enabled), KtErrorUnexpectedAnswer);
    sim.Script("AT_OPBM?", {"DCS: x", "EGSM: 0"}, "OK", 1);
    // With the EGSM line well formed, the malformed DCS line is ignored.
    EXPECT_EQ(KtGetBandState(1, &supported, &enabled), 0);
    EXPECT_EQ(supported, 1);
    EXPECT_EQ(enabled, 0);
}

TEST_F(BandOperations, SettingBands) {
    ASSERT_TRUE(BringUp());
    // One command is sent, carrying the band's name in quotes and the state digit.
    ASSERT_EQ(KtSetBandState(0x004, 1), 0);
    EXPECT_EQ(sim.CountCommands("AT_OPBM=\"PCS\",1"), 1);
    EXPECT_TRUE(BandEnabled("PCS"));
    ASSERT_EQ(KtSetBandState(0x001, 0), 0);
    EXPECT_FALSE(BandEnabled("EGSM"));
    EXPECT_EQ(KtSetBandState(0, 1), KtErrorInvalidArgument);
    // 0x2000 is bit 13, past the table, so it is refused.
    EXPECT_EQ(KtSetBandState(0x2000, 1), KtErrorInvalidArgument);
    // "ANY" is sent as the band name, and every band on the card becomes enabled.
    ASSERT_EQ(KtEnableAllBands(), 0);
    EXPECT_EQ(sim.CountCommands("AT_OPBM=\"ANY\",1"), 1);
    EXPECT_TRUE(BandEnabled("EGSM"));
    EXPECT_TRUE(BandEnabled("U1900"));
}

TEST_F(BandOperations, SettingSeveralBandsOneAtATime) {
    ASSERT_TRUE(BringUp());
    Mark();
    // An empty mask sends nothing and succeeds.
    ASSERT_EQ(KtSetBandStates(0, 1), 0);
    EXPECT_EQ(SentSinceMark("AT_OPBM*"), 0);
    // 0x11 is EGSM and U2100, each sent as its own command.
    ASSERT_EQ(KtSetBandStates(0x11, 0), 0);
    EXPECT_EQ(SentSinceMark("AT_OPBM=\"EGSM\",0"), 1);
    EXPECT_EQ(SentSinceMark("AT_OPBM=\"U2100\",0"), 1);
    EXPECT_FALSE(BandEnabled("U2100"));
    // The first failure stops the walk.
    Mark();
    sim.Script("AT_OPBM=\"EGSM\",1", {}, "ERROR", 1);
    EXPECT_EQ(KtSetBandStates(0x11, 1), KtErrorAtError);
    EXPECT_EQ(SentSinceMark("AT_OPBM=\"U2100\",1"), 0);
    // A bit beyond the table fails where the walk reaches it; bands before
    // it stay set.
    Mark();
    // The walk sends PCS for bit 2 first and only fails when it reaches bit 12.
    EXPECT_EQ(KtSetBandStates(0x1004, 0), KtErrorInvalidArgument);
    EXPECT_EQ(SentSinceMark("AT_OPBM=\"PCS\",0"), 1);
    // The sign bit alone lies past the table and is refused.
    EXPECT_EQ(KtSetBandStates(static_cast<int>(0x80000000u), 0), KtErrorInvalidArgument);
}
