// SPDX-License-Identifier: GPL-2.0-or-later
// The radio switches against the simulated card, and the wait until the
// registration follows them.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "kite/device/device_types.h"
#include "kite/kite.h"
#include "network_card_fixture.h"
#include "sim/lib/card.h"
#include "sim/lib/card_behaviour.h"
#include "support/log_capture.h"

namespace {

using Clock = std::chrono::steady_clock;

class RadioOperations : public RegisteredCard {
  protected:
    // A card whose registration follows "+CFUN=1" and "+CFUN=4" only after
    // delayMs. (Exact patterns: they take precedence over the card's own
    // "+CFUN=*" entry.)
    void SlowRadio(int delayMs) {
        for (int fun : {1, 4}) {
            sim.AddCommand("+CFUN=" + std::to_string(fun), [delayMs, fun](cardsim::Card& card,
                                                                          const cardsim::Request&,
                                                                          cardsim::Reply&) {
                card.State().radio.cfun = fun;
                card.Schedule(delayMs, [](cardsim::Card& c) { cardsim::RefreshRegistration(c); });
            });
        }
    }
    static long MillisecondsSince(Clock::time_point start) {
        return static_cast<long>(
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
    }
    static int PacketState() {
        int state = -1;
        KtGetPacketSwitchedState(&state);
        return state;
    }
};

}  // namespace

TEST_F(RadioOperations, Getters) {
    ASSERT_TRUE(BringUp());
    int mode = -1;
    ASSERT_EQ(KtGetAirInterfaceMode(&mode), 0);
    EXPECT_EQ(mode, 1);
    for (int value : {1, 3}) {
        sim.Edit([value](cardsim::CardState& s) { s.radio.oair = value; });
        ASSERT_EQ(KtGetAirInterfaceMode(&mode), 0);
        EXPECT_EQ(mode, 2) << value;
    }
    sim.Edit([](cardsim::CardState& s) { s.radio.oair = 2; });
    ASSERT_EQ(KtGetAirInterfaceMode(&mode), 0);
    EXPECT_EQ(mode, 1);

    ASSERT_EQ(KtGetPhoneFunctionality(&mode), 0);
    EXPECT_EQ(mode, 1);
    const std::pair<const char*, int> answers[] = {
        {"+CFUN: 4", 2}, {"+CFUN: 0", 0}, {"+CFUN: 7", 0}};
    for (const auto& answer : answers) {
        sim.Script("AT+CFUN?", {answer.first}, "OK", 1);
        ASSERT_EQ(KtGetPhoneFunctionality(&mode), 0);
        EXPECT_EQ(mode, answer.second) << answer.first;
    }
    EXPECT_EQ(KtGetAirInterfaceMode(nullptr), KtErrorInvalidArgument);
    EXPECT_EQ(KtGetPhoneFunctionality(nullptr), KtErrorInvalidArgument);
}

TEST_F(RadioOperations, AirInterfaceNeedsACapableCard) {
    ASSERT_TRUE(BringUp());
    int mode = 0;
    Mark();
    ChangeCard([](PwCardInfo& r) { r.cardKind = 1; });
    EXPECT_EQ(KtGetAirInterfaceMode(&mode), KtErrorNotSupported);
    EXPECT_EQ(KtSetAirInterfaceMode(1), KtErrorNotSupported);
    ChangeCard([](PwCardInfo& r) {
        r.cardKind = 0;
        r.platform = 3;
    });
    EXPECT_EQ(KtGetAirInterfaceMode(&mode), KtErrorNotSupported);
    EXPECT_EQ(KtSetAirInterfaceMode(0), KtErrorNotSupported);
    EXPECT_EQ(SentSinceMark("AT_OAIR*"), 0);
}

TEST_F(RadioOperations, AirInterfaceValueAndTheRegistrationFollowing) {
    ASSERT_TRUE(BringUp());
    // On keeps only bit 1 of the current value.
    sim.Script("AT_OAIR?", {"_OAIR: 3"}, "OK", 1);
    ASSERT_EQ(KtSetAirInterfaceMode(1), 0);
    EXPECT_EQ(sim.CountCommands("AT_OAIR=2"), 1);
    // Off sets bit 0 and keeps the rest; the card deregisters and the call
    // returns once the device has seen it.
    ASSERT_EQ(KtSetAirInterfaceMode(0), 0);
    EXPECT_EQ(sim.CountCommands("AT_OAIR=3"), 1);
    EXPECT_EQ(PacketState(), GSM::NotRegistered);
    // Any non-zero flag switches on (the getter's 2 means off, not here).
    ASSERT_EQ(KtSetAirInterfaceMode(2), 0);
    EXPECT_EQ(sim.CountCommands("AT_OAIR=2"), 2);
    EXPECT_TRUE(GSM::IsRegistered(PacketState()) || PacketState() == GSM::Registering);
}

TEST_F(RadioOperations, PhoneFunctionalityWaitsUntilRegistrationFollows) {
    ASSERT_TRUE(BringUp());
    SlowRadio(400);
    Mark();
    Clock::time_point start = Clock::now();
    ASSERT_EQ(KtSetPhoneFunctionality(0), 0);
    EXPECT_GE(MillisecondsSince(start), 350);
    EXPECT_EQ(PacketState(), GSM::NotRegistered);
    EXPECT_EQ(sim.CountCommands("AT+CFUN=4"), 1);
    // The set-up found UMTS, so the Communicator polls the HSDPA state; its
    // query ran during the wait instead of holding up the registration
    // change queued behind it.
    EXPECT_GE(SentSinceMark("AT_OWCTI?"), 1);

    start = Clock::now();
    ASSERT_EQ(KtSetPhoneFunctionality(1), 0);
    EXPECT_GE(MillisecondsSince(start), 350);
    EXPECT_TRUE(GSM::IsRegistered(PacketState()));
    EXPECT_EQ(sim.CountCommands("AT+CFUN=1"), 1);
    EXPECT_EQ(sim.CountCommands("AT_OBLS"), 2) << "the set-up's and the one before waiting";
}

TEST_F(RadioOperations, NoWaitWhenTheSimIsNotReady) {
    ASSERT_TRUE(BringUp());
    ASSERT_EQ(KtSetPhoneFunctionality(0), 0);
    ASSERT_EQ(PacketState(), GSM::NotRegistered);
    // A card that would never register: the SIM is not ready.
    sim.Edit([](cardsim::CardState& s) { s.sim.obls = "1,1,0"; });
    sim.Script("AT+CFUN=1", {}, "OK", 1);
    LogCapture log;
    const Clock::time_point start = Clock::now();
    ASSERT_EQ(KtSetPhoneFunctionality(1), 0);
    EXPECT_LT(MillisecondsSince(start), 1000);
    EXPECT_TRUE(
        log.Contains("Kt: No wait for radio state change is necessary since SIM is not "
                     "ready"));
}

TEST_F(RadioOperations, SimStateUnknownWaitsBlindly) {
    ASSERT_TRUE(BringUp());
    ASSERT_EQ(KtSetPhoneFunctionality(0), 0);
    SlowRadio(300);
    sim.Script("AT_OBLS", {}, "ERROR", 1);
    LogCapture log;
    ASSERT_EQ(KtSetPhoneFunctionality(1), 0);
    EXPECT_TRUE(
        log.Contains("Kt: Could not determine SIM state (0x84000003), blindly waiting for "
                     "radio state change..."));
    EXPECT_TRUE(GSM::IsRegistered(PacketState()));
}

TEST_F(RadioOperations, ACommandFailureIsReturnedWithoutWaiting) {
    ASSERT_TRUE(BringUp());
    sim.Script("AT+CFUN=4", {}, "+CME ERROR: 3", 1);
    const Clock::time_point start = Clock::now();
    EXPECT_EQ(KtSetPhoneFunctionality(0), KtCmeError(3));
    sim.Script("AT_OAIR?", {}, "ERROR", 1);
    EXPECT_EQ(KtSetAirInterfaceMode(0), KtErrorAtError);
    sim.Script("AT_OAIR=*", {}, "ERROR", 1);
    EXPECT_EQ(KtSetAirInterfaceMode(0), KtErrorAtError);
    EXPECT_LT(MillisecondsSince(start), 1000);
    EXPECT_TRUE(GSM::IsRegistered(PacketState()));
}

// The one test of the full 30 s wait.
TEST_F(RadioOperations, GivesUpAfterThirtySeconds) {
    ASSERT_TRUE(BringUp());
    sim.Script("AT+CFUN=4", {}, "OK", 1);  // the card stays registered
    LogCapture log;
    const Clock::time_point start = Clock::now();
    ASSERT_EQ(KtSetPhoneFunctionality(0), 0);
    const long elapsed = MillisecondsSince(start);
    EXPECT_GE(elapsed, 29000);
    EXPECT_LT(elapsed, 40000);
    EXPECT_TRUE(log.Contains("Kt: Radio state did not seem to change in 30 seconds, giving up..."));
}
