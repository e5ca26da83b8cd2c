// SPDX-License-Identifier: GPL-2.0-or-later
// Signal quality, antenna level and the radio-system selection against the
// simulated card.
#include <gtest/gtest.h>

#include <algorithm>

#include "kite/device/device.h"
#include "kite/kite.h"
#include "network_card_fixture.h"

namespace {

class NetworkSignal : public RegisteredCard {};

int CountEvents(const std::vector<int>& events, int event) {
    return static_cast<int>(std::count(events.begin(), events.end(), event));
}

}  // namespace

TEST_F(NetworkSignal, SignalQualityWithoutRegistrationSendsNothing) {
    int rssi = -1;
    int ber = -1;
    EXPECT_EQ(KtGetSignalQuality(nullptr, &ber), KtErrorInvalidArgument);
    sim.Edit([](cardsim::CardState& s) { s.network.coverage = false; });
    ASSERT_TRUE(PlugAndInitialize());
    ASSERT_EQ(KtGetSignalQuality(&rssi, &ber), 0);
    EXPECT_EQ(rssi, 0);
    EXPECT_EQ(ber, 0);
    EXPECT_EQ(sim.CountCommands("AT+CSQ"), 0);
    KtUninitialize();
    EXPECT_EQ(KtGetSignalQuality(&rssi, &ber), KtErrorNotInitialized);
}

TEST_F(NetworkSignal, SignalQualityIsReadOnceThenCached) {
    ASSERT_TRUE(BringUp());
    notifications.Clear();
    int rssi = -1;
    int ber = -1;
    ASSERT_EQ(KtGetSignalQuality(&rssi, &ber), 0);
    EXPECT_EQ(rssi, 21);
    EXPECT_EQ(ber, 99);
    ASSERT_EQ(KtGetSignalQuality(&rssi, nullptr), 0);
    EXPECT_EQ(rssi, 21);
    EXPECT_EQ(sim.CountCommands("AT+CSQ"), 1);
    // The card's own report replaces the cached pair.
    sim.SetSignal(9, 3);
    ASSERT_TRUE(
        WaitUntil([&] { return KtGetSignalQuality(&rssi, &ber) == 0 && rssi == 9 && ber == 3; },
                  std::chrono::milliseconds(2000)));
    EXPECT_EQ(sim.CountCommands("AT+CSQ"), 1);
    // Reading the card stores silently; only the report was notified.
    SleepMs(100);
    EXPECT_EQ(CountEvents(notifications.EventNumbers(), EventSignalQuality), 1);
}

TEST_F(NetworkSignal, SignalQualityReadFailureIsReturned) {
    ASSERT_TRUE(BringUp());
    sim.Script("AT+CSQ", {"+CSQ: 21"}, "OK", 1);
    int rssi = -1;
    EXPECT_EQ(KtGetSignalQuality(&rssi, nullptr), KtErrorUnexpectedAnswer);
    EXPECT_EQ(rssi, -1);
    ASSERT_EQ(KtGetSignalQuality(&rssi, nullptr), 0);
    EXPECT_EQ(rssi, 21);
}

TEST_F(NetworkSignal, AntennaLevelIsAskedForOnUmtsWithoutNotification) {
    ASSERT_TRUE(BringUp());
    // The set-up switched the card's level reports on; a fresh registration
    // found none yet, so the cache is stale.
    ASSERT_EQ(GSM::TheDevice().GetWcdmaSignalQuality(), -1);
    notifications.Clear();
    int level = -1;
    ASSERT_EQ(KtGetAntennaLevel(&level), 0);
    EXPECT_EQ(level, 4);
    EXPECT_EQ(sim.CountCommands("AT_OEANT"), 1);
    EXPECT_EQ(sim.CountCommands("AT+COPS=3,0;+COPS?"), 1);
    EXPECT_EQ(GSM::TheDevice().wcdmaEventSuppressed.load(), 0);
    // Now cached.
    ASSERT_EQ(KtGetAntennaLevel(&level), 0);
    EXPECT_EQ(sim.CountCommands("AT_OEANT"), 1);
    SleepMs(100);
    EXPECT_EQ(CountEvents(notifications.EventNumbers(), EventWcdmaSignalQuality), 0);
    EXPECT_EQ(KtGetAntennaLevel(nullptr), KtErrorInvalidArgument);
}

TEST_F(NetworkSignal, AntennaLevelThatTheCardDoesNotReport) {
    ASSERT_TRUE(BringUp());
    sim.Script("AT_OEANT", {}, "OK", 1);
    int level = -1;
    EXPECT_EQ(KtGetAntennaLevel(&level), KtErrorNotAvailable);
    EXPECT_EQ(GSM::TheDevice().wcdmaEventSuppressed.load(), 0);
    sim.Script("AT_OEANT", {}, "ERROR", 1);
    EXPECT_EQ(KtGetAntennaLevel(&level), KtErrorAtError);
    EXPECT_EQ(GSM::TheDevice().wcdmaEventSuppressed.load(), 0);
}

TEST_F(NetworkSignal, AntennaLevelIsZeroOffUmts) {
    ASSERT_TRUE(BringUp());
    int level = -1;
    // A GSM cell (the operator query's AcT is 0): no level to ask for.
    sim.Edit([](cardsim::CardState& s) { s.network.technology = 0; });
    ASSERT_EQ(KtGetAntennaLevel(&level), 0);
    EXPECT_EQ(level, 0);
    EXPECT_EQ(sim.CountCommands("AT_OEANT"), 0);
    // A card without UMTS: nothing is even asked.
    ChangeCard([](PwCardInfo& r) { r.radioCapability = 3; });
    Mark();
    ASSERT_EQ(KtGetAntennaLevel(&level), 0);
    EXPECT_EQ(level, 0);
    EXPECT_EQ(SentSinceMark("AT+COPS*"), 0);
}

TEST_F(NetworkSignal, SystemSelection) {
    ASSERT_TRUE(BringUp());
    int value = -1;
    // The card's "_OPSYS" range allows a choice.
    ASSERT_EQ(KtIsSystemSelectionSupported(&value), 0);
    EXPECT_EQ(value, 1);
    ASSERT_EQ(KtSetSystemSelection(2), 0);
    EXPECT_EQ(sim.CountCommands("AT_OPSYS=2,2"), 1);
    ASSERT_EQ(KtGetSystemSelection(&value), 0);
    EXPECT_EQ(value, 2);
    EXPECT_EQ(KtIsSystemSelectionSupported(nullptr), KtErrorInvalidArgument);
    EXPECT_EQ(KtGetSystemSelection(nullptr), KtErrorInvalidArgument);
    // A card refusing the mode.
    EXPECT_EQ(KtSetSystemSelection(9), KtCmeError(3));

    // Without the query capability the mode reads as 0 and nothing is sent.
    ChangeCard([](PwCardInfo& r) { r.capabilityFlags &= ~PwCapSystemSelection; });
    Mark();
    ASSERT_EQ(KtGetSystemSelection(&value), 0);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(SentSinceMark("AT_OPSYS?"), 0);
}

TEST_F(NetworkSignal, SystemSelectionOnACardWithoutChoice) {
    sim.Edit([](cardsim::CardState& s) { s.network.opsysRange = "(1),(0-2)"; });
    ASSERT_TRUE(BringUp());
    int value = -1;
    ASSERT_EQ(KtIsSystemSelectionSupported(&value), 0);
    EXPECT_EQ(value, 0);
    Mark();
    EXPECT_EQ(KtSetSystemSelection(1), KtErrorNotSupported);
    EXPECT_EQ(SentSinceMark("AT_OPSYS=*"), 0);
}
