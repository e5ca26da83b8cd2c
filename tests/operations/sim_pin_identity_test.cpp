// SPDX-License-Identifier: GPL-2.0-or-later
// IMSI, ICCID, the SIM status and the two commands passed through.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "kite/device/device.h"
#include "kite/kite.h"
#include "kite/operations/sim_pin.h"
#include "operations/setup_card.h"
#include "support/library_fixture.h"
#include "support/log_capture.h"

namespace {

using setup_test::UnlockedSim;

// No helpers are needed; each test sets up the SIM itself with UnlockedSim or the fixture's
// simulator.
class SimIdentity : public LibraryWithCard {};

}  // namespace

TEST_F(SimIdentity, ImsiOfAnUnlockedSimCutToTheBuffer) {
    UnlockedSim(sim);
    ASSERT_TRUE(PlugAndInitialize());
    char imsi[32];
    // The whole IMSI fits in 32 bytes.
    ASSERT_EQ(KtGetImsi(imsi, sizeof imsi), 0);
    EXPECT_STREQ(imsi, "262019876543210");
    char shortBuffer[5];
    // With size 5, four digits and the terminator are written. A size of 1 leaves no room for a
    // digit and is refused, like a null buffer.
    ASSERT_EQ(KtGetImsi(shortBuffer, sizeof shortBuffer), 0);
    EXPECT_STREQ(shortBuffer, "2620");
    EXPECT_EQ(KtGetImsi(imsi, 1), KtErrorInvalidArgument);
    EXPECT_EQ(KtGetImsi(nullptr, 8), KtErrorInvalidArgument);
}

// Without UnlockedSim the SIM stays locked. The library then refuses the IMSI query itself and
// never sends AT+CIMI.
TEST_F(SimIdentity, ImsiOfALockedSimIsNotAskedFor) {
    ASSERT_TRUE(PlugAndInitialize());
    sim.ClearTranscript();
    LogCapture log;
    char imsi[32] = "untouched";
    EXPECT_EQ(KtGetImsi(imsi, sizeof imsi), KtErrorNotAvailable);
    EXPECT_EQ(sim.CountCommands("AT+CIMI"), 0);
    EXPECT_TRUE(log.Contains("Kt: PIN is not entered, ignoring the query of IMSI"));
}

TEST_F(SimIdentity, ImsiIsTriedFiveTimes) {
    UnlockedSim(sim);
    ASSERT_TRUE(PlugAndInitialize());
    sim.ClearTranscript();
    // Five scripted errors use up every attempt. The last card error is returned and the buffer is
    // left as an empty string.
    sim.Script("AT+CIMI", {}, "+CME ERROR: 100", 5);
    char imsi[32];
    EXPECT_EQ(KtGetImsi(imsi, sizeof imsi), KtCmeError(100));
    EXPECT_EQ(sim.CountCommands("AT+CIMI"), 5);
    EXPECT_STREQ(imsi, "");
    // With only one scripted error, the second attempt gets the card's real answer.
    sim.Script("AT+CIMI", {}, "+CME ERROR: 100", 1);
    ASSERT_EQ(KtGetImsi(imsi, sizeof imsi), 0) << "the second attempt answers";
    EXPECT_STREQ(imsi, "262019876543210");
}

TEST_F(SimIdentity, IccidDigitsComeBackInReadingOrder) {
    ASSERT_TRUE(PlugAndInitialize());
    struct Row {
        unsigned size;
        const char* expected;
    };
    // The SIM stores 8949020000123456789 padded with F, nibbles swapped.
    for (const Row& row :
         {Row{32, "8949020000123456789F"}, Row{5, "8949"}, Row{6, "89492"}, Row{2, "9"}}) {
        char iccid[32];
        std::memset(iccid, '#', sizeof iccid);
        ASSERT_EQ(KtGetIccid(iccid, row.size), 0);
        EXPECT_STREQ(iccid, row.expected) << row.size;
    }
    char iccid[8];
    EXPECT_EQ(KtGetIccid(iccid, 1), KtErrorInvalidArgument);
    // An answer without the data field is reported as unexpected.
    sim.Script("AT+CRSM=*", {"+CRSM: 144,0"}, "OK", 1);
    EXPECT_EQ(KtGetIccid(iccid, sizeof iccid), KtErrorUnexpectedAnswer);
}

// The digits are swapped in place, pair by pair. An empty text and a final character without a
// partner are left as they are.
TEST(SimPinText, SwapDigitPairsLeavesALastOddCharacter) {
    struct Row {
        const char* in;
        const char* out;
    };
    for (const Row& row :
         {Row{"", ""}, Row{"1", "1"}, Row{"12", "21"}, Row{"123", "213"}, Row{"98F4", "894F"}}) {
        char text[16];
        std::strcpy(text, row.in);
        GSM::SwapDigitPairs(text);
        EXPECT_STREQ(text, row.out) << row.in;
    }
}

TEST_F(SimIdentity, SimStatusNeedsAllThreeReady) {
    struct Row {
        const char* obls;
        int state;
    };
    // The SIM counts as ready only when all three fields are exactly 1, so "1,1,2" also reads as
    // 0.
    for (const Row& row : {Row{"1,1,1", 1}, Row{"1,0,1", 0}, Row{"0,0,0", 0}, Row{"1,1,2", 0}}) {
        SCOPED_TRACE(row.obls);
        UnlockedSim(sim);
        sim.Edit([&](cardsim::CardState& s) { s.sim.obls = row.obls; });
        ASSERT_TRUE(PlugAndInitialize());
        EXPECT_EQ(GSM::TheDevice().GetSimState(), row.state);
        // Each row needs a fresh set-up, because the state is read while the card is set up. The
        // test therefore uninitializes, unplugs and initializes the library again.
        KtUninitialize();
        sim.Unplug();
        ASSERT_EQ(KtInitialize(nullptr, &NotificationLog::OnEvent, &NotificationLog::OnError), 0);
    }
}

// The two pass-through commands report the card's value as it is, and a card error comes back
// unchanged as KtCmeError.
TEST_F(SimIdentity, CommandsPassedThrough) {
    ASSERT_TRUE(PlugAndInitialize());
    EXPECT_EQ(KtExecuteOsudl(), 0);
    EXPECT_EQ(sim.CountCommands("AT_OSUDL"), 1);
    sim.Edit([](cardsim::CardState& s) { s.sim.osrls = 42; });
    int value = 0;
    ASSERT_EQ(KtQueryOsrls(&value), 0);
    EXPECT_EQ(value, 42);
    EXPECT_EQ(KtQueryOsrls(nullptr), KtErrorInvalidArgument);
    sim.Script("AT_OSUDL", {}, "+CME ERROR: 4", 1);
    EXPECT_EQ(KtExecuteOsudl(), KtCmeError(4));
}
