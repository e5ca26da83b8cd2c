// SPDX-License-Identifier: GPL-2.0-or-later
// Dialling, answering and hanging up against the simulated card.
#include <gtest/gtest.h>

#include "kite/device/device.h"
#include "kite/kite.h"
#include "network_card_fixture.h"

namespace {

// This fixture builds on RegisteredCard and adds helpers that read the voice state through the
// public call.
class VoiceOperations : public RegisteredCard {
  protected:
    // The call's result is ignored here, so -1 means the state was not written.
    static int VoiceState() {
        int state = -1;
        KtGetVoiceState(&state);
        return state;
    }
    // The state is polled for up to two seconds, because an incoming call changes it
    // asynchronously.
    static bool WaitForVoiceState(int state) {
        return WaitUntil([state] { return VoiceState() == state; },
                         std::chrono::milliseconds(2000));
    }
};

}  // namespace

TEST_F(VoiceOperations, ACardWithoutVoiceRefusesEverything) {
    // On a card without voice, every call is refused before its argument is even looked at, so a
    // null number gets the same error. Nothing is dialled.
    ASSERT_TRUE(BringUp(false));
    Mark();
    EXPECT_EQ(KtDialCall("123"), KtErrorVoiceNotSupported);
    EXPECT_EQ(KtDialCall(nullptr), KtErrorVoiceNotSupported);
    EXPECT_EQ(KtAnswerCall(), KtErrorVoiceNotSupported);
    EXPECT_EQ(KtHangUpCall(), KtErrorVoiceNotSupported);
    EXPECT_EQ(SentSinceMark("ATD*"), 0);
}

TEST_F(VoiceOperations, DialAndHangUp) {
    ASSERT_TRUE(BringUp(true));
    ASSERT_EQ(VoiceState(), GSM::VoiceDisconnected);
    EXPECT_EQ(KtHangUpCall(), KtErrorNoCall);
    EXPECT_EQ(KtAnswerCall(), KtErrorNoCall);
    // The dial command gets a trailing ";", and the state becomes dialling. A second dial is
    // refused while this call is active, and answering is refused because nothing is ringing.
    ASSERT_EQ(KtDialCall("+491701234567"), 0);
    EXPECT_EQ(sim.CountCommands("ATD+491701234567;"), 1);
    EXPECT_EQ(VoiceState(), GSM::VoiceDialing);
    EXPECT_EQ(KtAnswerCall(), KtErrorNoCall);
    EXPECT_EQ(KtDialCall("112"), KtErrorCallInProgress);
    ASSERT_EQ(KtHangUpCall(), 0);
    EXPECT_EQ(sim.CountCommands("ATH"), 1);
    EXPECT_EQ(VoiceState(), GSM::VoiceDisconnected);
}

TEST_F(VoiceOperations, AnIncomingCallIsAnsweredAndHungUp) {
    ASSERT_TRUE(BringUp(true));
    sim.IncomingCall("+4930123456");
    ASSERT_TRUE(WaitForVoiceState(GSM::VoiceRinging));
    EXPECT_EQ(KtDialCall("123"), KtErrorCallInProgress);
    // A failed answer leaves the call ringing.
    sim.Script("ATA", {}, "ERROR", 1);
    EXPECT_EQ(KtAnswerCall(), KtErrorAtError);
    EXPECT_EQ(VoiceState(), GSM::VoiceRinging);
    ASSERT_EQ(KtAnswerCall(), 0);
    EXPECT_EQ(VoiceState(), GSM::VoiceConnected);
    ASSERT_EQ(KtHangUpCall(), 0);
    EXPECT_EQ(VoiceState(), GSM::VoiceDisconnected);
}

TEST_F(VoiceOperations, ANumberThatCouldChangeTheCommandIsRefusedUnsent) {
    ASSERT_TRUE(BringUp(true));
    Mark();
    // Each of these numbers is refused before anything is sent. Neither ATD nor the smuggled CFUN
    // reaches the card, and the state stays disconnected.
    for (const char* number : {"123;+CFUN=0", "123\r\nAT+CFUN=0", "12\"3", "", "12a"}) {
        EXPECT_EQ(KtDialCall(number), KtErrorInvalidArgument) << number;
    }
    EXPECT_EQ(KtDialCall(nullptr), KtErrorInvalidArgument);
    EXPECT_EQ(SentSinceMark("ATD*"), 0);
    EXPECT_EQ(SentSinceMark("AT+CFUN*"), 0);
    EXPECT_EQ(VoiceState(), GSM::VoiceDisconnected);
    // A refused dial leaves the state as it was.
    sim.Script("D*", {}, "+CME ERROR: 30", 1);
    EXPECT_EQ(KtDialCall("*100#"), KtCmeError(30));
    EXPECT_EQ(VoiceState(), GSM::VoiceDisconnected);
}
