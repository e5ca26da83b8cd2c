// SPDX-License-Identifier: GPL-2.0-or-later
// KtGetPinState: the answer texts, the card errors it treats on its own,
// the wait for a SIM that is not ready, and the post-PIN operation.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "kite/device/device.h"
#include "kite/device/device_types.h"
#include "kite/kite.h"
#include "operations/setup_card.h"
#include "support/library_fixture.h"
#include "support/log_capture.h"

namespace {

using setup_test::UnlockedSim;
using setup_test::UseCard;

// ReadWith scripts exactly one CPIN answer and then reads the state, so the next read gets the
// simulator's normal answer again.
class PinState : public LibraryWithCard {
  protected:
    // The PIN state read with the card's next "AT+CPIN?" answered by lines
    // and final.
    KtResult ReadWith(const std::vector<std::string>& lines, const std::string& final, int* state) {
        sim.Script("AT+CPIN?", lines, final, 1);
        return KtGetPinState(state);
    }
};

}  // namespace

// The texts are matched exactly. A trailing space, lowercase letters or an appended field all give
// PinUnknown.
TEST_F(PinState, EveryAnswerTextHasItsState) {
    struct Row {
        const char* line;
        int state;
    };
    const Row rows[] = {
        {"+CPIN: READY", GSM::PinReady},
        {"+CPIN: SIM PIN", GSM::SimPin},
        {"+CPIN: SIM PUK", GSM::SimPuk},
        {"+CPIN: SIM PIN2", GSM::SimPin2},
        {"+CPIN: SIM PUK2", GSM::SimPuk2},
        {"+CPIN: PH-NET PIN", GSM::PhNetPin},
        {"+CPIN: PH-NET PUK", GSM::PhNetPuk},
        {"+CPIN: PH-NETSUB PIN", GSM::PhNetSubPin},
        {"+CPIN: PH-NETSUB PUK", GSM::PhNetSubPuk},
        {"+CPIN: PH-SP PIN", GSM::PhSpPin},
        {"+CPIN: PH-SP PUK", GSM::PhSpPuk},
        {"+CPIN: PH-CORP PIN", GSM::PhCorpPin},
        {"+CPIN: PH-CORP PUK", GSM::PhCorpPuk},
        // Exact and case-sensitive: anything else is unknown.
        {"+CPIN: READY ", GSM::PinUnknown},
        {"+CPIN: ready", GSM::PinUnknown},
        {"+CPIN: SIM PIN,1", GSM::PinUnknown},
    };
    ASSERT_TRUE(PlugAndInitialize());
    for (const Row& row : rows) {
        int state = -1;
        ASSERT_EQ(ReadWith({row.line}, "OK", &state), 0) << row.line;
        EXPECT_EQ(state, row.state) << row.line;
    }
    LogCapture log;
    int state = -1;
    // A text that matches no known state still succeeds, and the text is logged inside
    // parentheses.
    ASSERT_EQ(ReadWith({"+CPIN: SIM-PIN"}, "OK", &state), 0);
    EXPECT_TRUE(log.Contains("Kt: Unknown PIN status (SIM-PIN)"));
    state = -1;
    // Without a space after the colon the line is not parsed at all. The call then fails, and the
    // output keeps its old value.
    EXPECT_EQ(ReadWith({"+CPIN:READY"}, "OK", &state), KtErrorUnexpectedAnswer);
    EXPECT_EQ(state, -1) << "written on success only";
}

// Errors 11 and 12 are turned into the SIM PIN and SIM PUK states, and each is logged. Error 13 is
// reported as 900 for card type 0x0B00 or kind 3, but passed through as 13 for type 0x0C00 with
// kind 0.
TEST_F(PinState, CardErrorsTheReadTreatsOnItsOwn) {
    struct Row {
        const char* name;
        int cardType;
        int cardKind;
        const char* final;
        KtResult result;
        int state;  // on success
        const char* logged;
    };
    const Row rows[] = {
        {"PinRequired", 0x1220, 0, "+CME ERROR: 11", 0, GSM::SimPin,
         "Kt: Strange, CPIN should have returned \"SIM PIN\" - forcing state"},
        {"PukRequired", 0x1220, 0, "+CME ERROR: 12", 0, GSM::SimPuk,
         "Kt: Strange, CPIN should have returned \"SIM PUK\" - forcing state"},
        {"SimFailureOn0B00", 0x0B00, 0, "+CME ERROR: 13", KtCmeError(900), 0, nullptr},
        {"SimFailureOnKind3", 0x1220, 3, "+CME ERROR: 13", KtCmeError(900), 0, nullptr},
        {"SimFailureOn0C00", 0x0C00, 0, "+CME ERROR: 13", KtCmeError(13), 0, nullptr},
        {"NoSim", 0x1220, 0, "+CME ERROR: 10", KtCmeError(10), 0, nullptr},
        {"PlainError", 0x1220, 0, "ERROR", KtErrorAtError, 0, nullptr},
    };
    ASSERT_TRUE(PlugAndInitialize());
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row installs its own card type and kind before the read, because the handling of
        // error 13 depends on them.
        UseCard({row.cardType, 2, row.cardKind});
        LogCapture log;
        int state = -1;
        EXPECT_EQ(ReadWith({}, row.final, &state), row.result);
        if (row.result == 0) {
            EXPECT_EQ(state, row.state);
        }
        if (row.logged != nullptr) {
            EXPECT_TRUE(log.Contains(row.logged));
        }
    }
    // No read ever reported READY, so the post-PIN operation never ran.
    EXPECT_EQ(sim.CountCommands("AT+CNMI=*"), 0) << "no unlocked SIM was seen";
}

TEST_F(PinState, NoSimAnswersItsCardError) {
    // With no SIM inserted, the card's error 10 reaches the caller unchanged.
    sim.Edit([](cardsim::CardState& s) { s.sim.inserted = false; });
    ASSERT_TRUE(PlugAndInitialize());
    int state = -1;
    EXPECT_EQ(KtGetPinState(&state), KtCmeError(10));
}

TEST_F(PinState, ASimNotReadyIsAskedAgainASecondLater) {
    ASSERT_TRUE(PlugAndInitialize());
    // One not-ready answer makes the library log a notice, wait, and ask again. That second answer
    // gives the locked SIM's state.
    sim.SetSimNotReady(1);
    sim.ClearTranscript();
    LogCapture log;
    int state = -1;
    ASSERT_EQ(KtGetPinState(&state), 0);
    EXPECT_EQ(state, GSM::SimPin);
    EXPECT_EQ(sim.CountCommands("AT+CPIN?"), 2);
    EXPECT_EQ(log.Count("Kt: SIM is not ready, waiting a sec..."), 1);
}

// The 30 s wait, fixed by the card's SIM: tested once.
TEST_F(PinState, ASimThatStaysNotReadyReadsAsUnknownAfterThirtyAttempts) {
    ASSERT_TRUE(PlugAndInitialize());
    // The SIM never becomes ready. The read gives up after 30 attempts, yet it returns success
    // with an unknown state and an empty text.
    sim.SetSimNotReady(1000);
    sim.ClearTranscript();
    LogCapture log;
    const auto start = std::chrono::steady_clock::now();
    int state = -1;
    ASSERT_EQ(KtGetPinState(&state), 0);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(state, GSM::PinUnknown);
    EXPECT_EQ(sim.CountCommands("AT+CPIN?"), 30);
    // Every attempt that found the SIM not ready says so, the last one too.
    EXPECT_EQ(log.Count("Kt: SIM is not ready, waiting a sec..."), 30);
    EXPECT_TRUE(log.Contains("Kt: Unknown PIN status ()"));
    // The bound of 29 seconds is a lower limit only; it reflects the one-second waits between
    // attempts.
    EXPECT_GE(elapsed, std::chrono::seconds(29));
}

TEST_F(PinState, PostPinOperationRunsOnceWhateverTheReads) {
    UnlockedSim(sim);
    ASSERT_TRUE(PlugAndInitialize());
    // The post-PIN operation already ran during the set-up. Later reads of a ready SIM must not
    // send AT+CNMI again.
    EXPECT_EQ(sim.CountCommands("AT+CNMI=2,1,0,1;+CMGF=0"), 1) << "at the end of the set-up";
    int state = -1;
    ASSERT_EQ(KtGetPinState(&state), 0);
    ASSERT_EQ(KtGetPinState(&state), 0);
    EXPECT_EQ(state, GSM::PinReady);
    EXPECT_EQ(sim.CountCommands("AT+CNMI=*"), 1);
    EXPECT_EQ(sim.CountCommands("AT*MRINFO=*"), 0) << "radio-technology reports: platform 3 only";
}

TEST_F(PinState, AFailedPostPinOperationIsLoggedAndNotRepeated) {
    UnlockedSim(sim);
    ASSERT_TRUE(PlugAndWaitFound());
    // The failing CNMI answer is scripted before KtInitDevice, so the set-up's own post-PIN
    // operation is the one that fails.
    sim.Script("AT+CNMI=*", {}, "+CME ERROR: 3", 1);
    LogCapture log;
    ASSERT_EQ(KtInitDevice(1, 0), 0);
    EXPECT_TRUE(log.Contains("Kt: Post-PIN operation failed with 0x84010003"));
    int state = -1;
    ASSERT_EQ(KtGetPinState(&state), 0);
    // The failure is logged with its code, and a later read does not retry the operation.
    EXPECT_EQ(sim.CountCommands("AT+CNMI=*"), 1);
}

// The checks run in a fixed order: library, device present, device set up, and only then the
// argument. After KtUninitialize the library itself reports not initialized.
TEST_F(PinState, GuardComesBeforeTheArgument) {
    int state = -1;
    EXPECT_EQ(KtGetPinState(nullptr), KtErrorDeviceNotAvailable);
    ASSERT_TRUE(PlugAndWaitFound());
    EXPECT_EQ(KtGetPinState(&state), KtErrorDeviceNotReady);
    ASSERT_EQ(KtInitDevice(1, 0), 0);
    EXPECT_EQ(KtGetPinState(nullptr), KtErrorInvalidArgument);
    KtUninitialize();
    EXPECT_EQ(KtGetPinState(&state), KtErrorNotInitialized);
}
