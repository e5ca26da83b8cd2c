// SPDX-License-Identifier: GPL-2.0-or-later
// pin: the SIM's lock, with the attempts shown before anything is sent and
// the last attempt kept unless --force says otherwise. Secrets typed on
// standard input never appear in the output or the log.
#include <gtest/gtest.h>

#include "kitectl/kitectl_fixture.h"

namespace {

// Each test starts with the PIN lock on, and the lock is set before Plug.
class KitectlPin : public KitectlTest {
  protected:
    void SetUp() override {
        KitectlTest::SetUp();
        sim.Edit([](cardsim::CardState& s) { s.sim.pinLock = true; });
        sim.Plug();
    }
    // Counts the recorded commands matching "AT+CPIN=*". Tests compare this count before and after
    // a run to prove that a refusal sent nothing.
    int PinSends() const { return sim.CountCommands("AT+CPIN=*"); }
};

// Trace: the counters start at PIN 3 and PUK 10. The first wrong entry prints 3 before sending and
// 2 after, and the second leaves 1. Both later forms are then refused with status 5, and only
// --force sends.
TEST_F(KitectlPin, WrongEntriesStopBeforeTheLastAttempt) {
    const KitectlResult state = Run({"pin"});
    EXPECT_TRUE(Contains(state.out, "PIN state:         SIM PIN")) << state.out;
    EXPECT_TRUE(Contains(state.out, "PIN attempts left: 3")) << state.out;
    EXPECT_TRUE(Contains(state.out, "PUK attempts left: 10")) << state.out;

    const KitectlResult first = Run({"pin", "enter", "0000"});
    EXPECT_EQ(first.status, 1);
    EXPECT_TRUE(Contains(first.err, "Attempts left: PIN 3, PUK 10\n")) << first.err;
    EXPECT_TRUE(
        Contains(first.err, "the PIN was not accepted: 0x84010010 (card error (+CME ERROR) 16)"))
        << first.err;
    EXPECT_TRUE(Contains(first.err, "Attempts left: PIN 2, PUK 10")) << first.err;
    EXPECT_EQ(Run({"pin", "enter", "0000"}).status, 1);
    // Asserted, because the refusal loop below needs exactly one attempt left.
    ASSERT_EQ(sim.Snapshot().sim.pinAttempts, 1);
    ASSERT_EQ(PinSends(), 2);

    // One attempt left: nothing is sent, whether the PIN was given or typed.
    for (const auto& arguments :
         std::vector<std::vector<std::string>>{{"pin", "enter", "1234"}, {"pin", "enter"}}) {
        // Both cases get the same standard input, so only the source of the PIN differs between
        // them.
        const KitectlResult refused = Run(arguments, "1234\n");
        EXPECT_EQ(refused.status, 5);
        EXPECT_TRUE(Contains(refused.err, "Attempts left: PIN 1, PUK 10")) << refused.err;
        EXPECT_TRUE(Contains(refused.err,
                             "only one attempt is left, and a wrong PIN blocks the "
                             "SIM; use --force to send it anyway"))
            << refused.err;
    }
    EXPECT_EQ(PinSends(), 2);
    EXPECT_EQ(sim.Snapshot().sim.pinAttempts, 1);

    // The typed 1234 unlocks the card, so it is the card's PIN. Sending it is the third CPIN
    // command.
    const KitectlResult forced = Run({"--json", "pin", "enter", "--force"}, "1234\n");
    EXPECT_EQ(forced.status, 0) << forced.err;
    EXPECT_TRUE(Contains(forced.out, "\"done\":true")) << forced.out;
    EXPECT_TRUE(sim.Snapshot().sim.unlocked);
    // Checks both streams, so the typed secret is echoed nowhere.
    EXPECT_FALSE(Contains(forced.out + forced.err, "1234"));
}

TEST_F(KitectlPin, TheLogShowsTheCommandWithTheSecretMasked) {
    // With -log the sent command appears on stdout, with the PIN shown as XXXX (four X's for four
    // digits).
    const KitectlResult result = Run({"-log", "pin", "enter"}, "1234\n");
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(Contains(result.out, "AT+CPIN=\"XXXX\"")) << result.out;
    EXPECT_FALSE(Contains(result.out + result.err, "1234")) << result.out;
}

// Handed to a kitectl that holds the card: the secrets travel with the command.
TEST_F(KitectlPin, BlockedSimIsUnblockedWithThePukThenChangedAndUnlocked) {
    // With no PIN attempts left the SIM counts as blocked, so enter fails with status 1 and points
    // to pin puk.
    sim.Edit([](cardsim::CardState& s) { s.sim.pinAttempts = 0; });
    HoldCard();
    const KitectlResult blocked = Run({"pin", "enter", "1234"});
    EXPECT_EQ(blocked.status, 1);
    EXPECT_TRUE(Contains(blocked.err, "the SIM is blocked: unblock it with 'kitectl pin puk'"))
        << blocked.err;

    // PUK and the new PIN (asked twice on a terminal, once per line here).
    const KitectlResult puk = Run({"pin", "puk"}, "12345678\n4321\n");
    EXPECT_EQ(puk.status, 0) << puk.err;
    // The counters are printed before the PUK is sent, so the PIN count still reads 0.
    EXPECT_TRUE(Contains(puk.err, "Attempts left: PIN 0, PUK 10")) << puk.err;
    EXPECT_EQ(sim.Snapshot().sim.pin, "4321");

    EXPECT_EQ(Run({"pin", "change", "4321", "5678"}).status, 0);
    EXPECT_EQ(sim.Snapshot().sim.pin, "5678");
    // Turning the lock off needs the current PIN, which is typed here.
    EXPECT_EQ(Run({"pin", "lock", "off"}, "5678\n").status, 0);
    EXPECT_FALSE(sim.Snapshot().sim.pinLock);
    const KitectlResult state = Run({"--json", "pin"});
    EXPECT_TRUE(Contains(state.out, "\"pin_state\":\"READY\"")) << state.out;
    EXPECT_TRUE(Contains(state.out, "\"pin_lock\":false")) << state.out;
}

TEST_F(KitectlPin, RiskyOrBlindSendsAreRefused) {
    // Each case sets up a risky or unknown state and expects status 5, its message, and no PIN or
    // password command sent.
    struct Case {
        const char* name;
        std::function<void(cardsim::CardSimulator&)> prepare;
        std::vector<std::string> arguments;
        const char* message;
    };
    const Case cases[] = {
        {"last PUK attempt",
         [](cardsim::CardSimulator& s) {
             s.Edit([](cardsim::CardState& c) {
                 c.sim.pinAttempts = 0;
                 c.sim.pukAttempts = 1;
             });
         },
         {"pin", "puk", "12345678", "4321"},
         "a wrong PUK makes the SIM unusable for good"},
        {"counters unreadable",
         [](cardsim::CardSimulator& s) { s.Script("AT_OERCN?", {}, "ERROR"); },
         {"pin", "enter", "1234"},
         "not sending the PIN without knowing the attempts left"},
        {"last attempt, PIN change",
         [](cardsim::CardSimulator& s) {
             s.Edit([](cardsim::CardState& c) { c.sim.pinAttempts = 1; });
         },
         {"pin", "change", "1234", "4321"},
         "only one attempt is left"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Scripts and both counters are reset each round, so one case's setup never reaches the
        // next. prepare then overrides them.
        sim.ClearScripts();
        sim.Edit([](cardsim::CardState& s) {
            s.sim.pinAttempts = 3;
            s.sim.pukAttempts = 10;
        });
        c.prepare(sim);
        // The CPIN and CPWD counts are added together, so each case is covered whichever command
        // its subcommand would use.
        const int before = PinSends() + sim.CountCommands("AT+CPWD=*");
        const KitectlResult result = Run(c.arguments);
        EXPECT_EQ(result.status, 5) << result.err;
        EXPECT_TRUE(Contains(result.err, c.message)) << result.err;
        EXPECT_EQ(PinSends() + sim.CountCommands("AT+CPWD=*"), before);
    }
}

TEST_F(KitectlPin, MissingOrMalformedTypedSecretsAreRefused) {
    // Empty standard input and a non-digit PIN both give status 2. The bad input is not echoed,
    // and no CPIN command reaches the card.
    const KitectlResult none = Run({"pin", "enter"}, "");
    EXPECT_EQ(none.status, 2);
    EXPECT_TRUE(Contains(none.err, "pin enter: no PIN on standard input")) << none.err;
    const KitectlResult letters = Run({"pin", "enter"}, "12ab\n");
    EXPECT_EQ(letters.status, 2);
    EXPECT_TRUE(Contains(letters.err, "the PIN must be 4 to 8 digits")) << letters.err;
    EXPECT_FALSE(Contains(letters.err, "12ab"));
    EXPECT_EQ(PinSends(), 0);
}

}  // namespace
