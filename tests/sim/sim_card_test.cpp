// SPDX-License-Identifier: GPL-2.0-or-later
// The card's set-up answers, SIM and PIN handling, registration that follows
// the SIM and the radio, busy and not-ready answers, and voice reports.
#include "tests/sim/card_fixture.h"

using namespace cardsim;

TEST_F(CardTest, AnswersTheSetUpSequence) {
    // The lock setting is read at power-on (see TheLockTakesEffectAtTheNextPowerOn), so pinLock is
    // cleared before the card is plugged in and replugged, and the session starts with the SIM
    // already open.
    sim.Edit([](CardState& s) { s.sim.pinLock = false; });
    sim.Plug();  // a fresh session with an unlocked SIM
    Replug();
    struct Step {
        const char* command;
        Lines answer;
    } steps[] = {
        {"AT", {"AT\r", "OK"}},
        {"ATE0", {"ATE0\r", "OK"}},
        {"AT+CMEE=1", {"OK"}},
        {"AT+CGMR", {"2.8.0Hd (Date: Jan 10 2008, Time: 10:02:52)", "OK"}},
        {"AT+CSCS=\"GSM\"", {"OK"}},
        {"AT_OPSYS=?", {"_OPSYS: (0-5),(0-2)", "OK"}},
        {"AT_OSSYS=1", {"OK"}},
        {"AT_OSSYS?", {"_OSSYS: 1,2", "OK"}},
        {"AT_OSQI=1", {"OK"}},
        {"AT_OEANT=1", {"OK"}},
        {"AT_OGACT=1", {"OK"}},
        {"AT_OPCMENABLE?", {"_OPCMENABLE: 1", "OK"}},
        {"AT+CLIP=1", {"OK"}},
        {"AT+CREG=1;+CREG?", {"+CREG: 1,1", "OK"}},
        {"AT+CGREG=1;+CGREG?", {"+CGREG: 1,1", "OK"}},
        {"AT_OCTI=1", {"OK"}},
        {"AT+CIMI", {"262019876543210", "OK"}},
        {"AT_OWANCALL=1,0,0", {"OK"}},
        {"AT_OZERO?", {"_OZERO: 1", "OK"}},
        {"AT_OZERO=0", {"OK"}},
        {"AT+CPIN?", {"+CPIN: READY", "OK"}},
        {"AT+CNMI=2,1,0,1;+CMGF=0", {"OK"}},
        {"AT_OBLS", {"_OBLS: 1,1,1", "OK"}},
        {"AT_OCTI?", {"_OCTI: 1,3", "OK"}},
        {"AT_OWCTI?", {"_OWCTI: 2", "OK"}},
        {"AT+CSQ", {"+CSQ: 21,99", "OK"}},
    };
    // The steps share one session and run in order. The first two answers still begin with the
    // echoed command, and the answers after ATE0 no longer do. The streamed command names the step
    // that failed.
    for (const Step& step : steps) EXPECT_EQ(Ask(step.command), step.answer) << step.command;
    // Turning on the registration, system, cell and signal reports during set-up must not itself
    // put any unsolicited line in the report queue.
    EXPECT_TRUE(Reports().empty());
}

TEST_F(CardTest, PinPukStateMachine) {
    Quiet();
    struct Step {
        const char* command;
        Lines answer;
    } steps[] = {
        {"AT+CPIN?", {"+CPIN: SIM PIN", "OK"}},
        {"AT_OERCN?", {"_OERCN: 3, 10", "OK"}},
        {"AT+CIMI", {"+CME ERROR: 11"}},
        {"AT+CPIN=\"0000\"", {"+CME ERROR: 16"}},
        {"AT+CPIN=\"1111\"", {"+CME ERROR: 16"}},
        {"AT_OERCN?", {"_OERCN: 1, 10", "OK"}},
        {"AT+CPIN=\"2222\"", {"+CME ERROR: 16"}},
        {"AT+CPIN?", {"+CPIN: SIM PUK", "OK"}},
        {"AT+CPIN=\"1234\"", {"+CME ERROR: 12"}},  // the right PIN no longer helps
        {"AT+CPIN=\"00000000\",\"4321\"", {"+CME ERROR: 16"}},
        {"AT_OERCN?", {"_OERCN: 0, 9", "OK"}},
        {"AT+CPIN=\"12345678\",\"4321\"", {"OK"}},
        {"AT+CPIN?", {"+CPIN: READY", "OK"}},
        {"AT_OERCN?", {"_OERCN: 3, 10", "OK"}},
        {"AT+CPIN=\"4321\"", {"+CME ERROR: 3"}},  // nothing to unlock
        {"AT+CLCK=\"SC\",2", {"+CLCK: 1", "OK"}},
        {"AT+CLCK=\"SC\",0,\"9999\"", {"+CME ERROR: 16"}},
        {"AT+CLCK=\"SC\",0,\"4321\"", {"OK"}},
        {"AT+CLCK=\"SC\",2", {"+CLCK: 0", "OK"}},
        {"AT+CPWD=\"SC\",\"4321\",\"5678\"", {"+CME ERROR: 3"}},  // no PIN to change
        {"AT+CLCK=\"SC\",1,\"4321\"", {"OK"}},
        {"AT+CPWD=\"SC\",\"1111\",\"5678\"", {"+CME ERROR: 16"}},
        {"AT+CPWD=\"SC\",\"4321\",\"56\"", {"+CME ERROR: 3"}},
        {"AT+CPWD=\"SC\",\"4321\",\"5678\"", {"OK"}},
        {"AT_OERCN?", {"_OERCN: 3, 10", "OK"}},
        {"AT+CLCK=\"PS\",2", {"+CME ERROR: 4"}},
    };
    // Trace from the steps: the SIM starts locked with 3 PIN and 10 PUK tries. Two wrong PINs
    // leave 1 try, and the third wrong PIN switches the SIM to SIM PUK. One wrong PUK leaves 9
    // tries and shows 0 PIN tries. The right PUK with new PIN 4321 unlocks the SIM and restores 3
    // and 10. A PIN change needs the lock on and a new PIN of acceptable length.
    for (const Step& step : steps) EXPECT_EQ(Ask(step.command), step.answer) << step.command;
    // The answers alone do not show that the change was stored, so the simulator state is read
    // back to confirm that the last AT+CPWD took effect.
    EXPECT_EQ(sim.Snapshot().sim.pin, "5678");
}

TEST_F(CardTest, TheLockTakesEffectAtTheNextPowerOn) {
    Quiet();
    // The default SIM starts locked with PIN 1234. It is opened first because AT+CLCK needs an
    // unlocked SIM.
    ASSERT_EQ(Ask("AT+CPIN=\"1234\""), Lines{"OK"});
    ASSERT_EQ(Ask("AT+CLCK=\"SC\",0,\"1234\""), Lines{"OK"});
    // Clearing the lock did not touch the current session. Only this fresh power-on shows that the
    // SIM comes up READY without a PIN.
    Replug();
    Quiet();
    EXPECT_EQ(Ask("AT+CPIN?"), (Lines{"+CPIN: READY", "OK"}));
    ASSERT_EQ(Ask("AT+CLCK=\"SC\",1,\"1234\""), Lines{"OK"});
    EXPECT_EQ(Ask("AT+CPIN?"), (Lines{"+CPIN: READY", "OK"}));  // still open in this session
    Replug();
    Quiet();
    // The lock set in the previous session applies only now, so the SIM asks for its PIN again.
    EXPECT_EQ(Ask("AT+CPIN?"), (Lines{"+CPIN: SIM PIN", "OK"}));
}

TEST_F(CardTest, PukAttemptsRunOutForGood) {
    Quiet();
    // With zero PIN tries and one PUK try left, the SIM starts in the PUK state. One wrong PUK
    // uses up the last try. After that, even AT+CPIN? fails with 13, and the PUK that worked in
    // PinPukStateMachine is refused as well.
    sim.Edit([](CardState& s) {
        s.sim.pinAttempts = 0;
        s.sim.pukAttempts = 1;
    });
    EXPECT_EQ(Ask("AT+CPIN?"), (Lines{"+CPIN: SIM PUK", "OK"}));
    EXPECT_EQ(Ask("AT+CPIN=\"1\",\"1234\""), Lines{"+CME ERROR: 16"});
    EXPECT_EQ(Ask("AT+CPIN?"), Lines{"+CME ERROR: 13"});
    EXPECT_EQ(Ask("AT+CPIN=\"12345678\",\"1234\""), Lines{"+CME ERROR: 13"});
}

TEST_F(CardTest, SimNotReadyNoSimAndBusy) {
    Quiet();
    // Trace for a count of 2: the first AT+CPIN? brings it to 1, AT+CIMI leaves it at 1, and the
    // second AT+CPIN? brings it to 0. Only the fourth query gets the real answer.
    sim.SetSimNotReady(2);
    EXPECT_EQ(Ask("AT+CPIN?"), Lines{"+CME ERROR: 522"});
    EXPECT_EQ(Ask("AT+CIMI"), Lines{"+CME ERROR: 522"});  // does not count
    EXPECT_EQ(Ask("AT+CPIN?"), Lines{"+CME ERROR: 522"});
    EXPECT_EQ(Ask("AT+CPIN?"), (Lines{"+CPIN: SIM PIN", "OK"}));

    // With the SIM removed, each listed SIM command answers 10 and _OBLS shows all zero.
    // Reinserting the SIM does not keep the earlier session open.
    sim.SetSimInserted(false);
    for (const char* c :
         {"AT+CPIN?", "AT+CPIN=\"1234\"", "AT+CIMI", "AT_OERCN?", "AT+CLCK=\"SC\",2"}) {
        EXPECT_EQ(Ask(c), Lines{"+CME ERROR: 10"}) << c;
    }
    EXPECT_EQ(Ask("AT_OBLS"), (Lines{"_OBLS: 0,0,0", "OK"}));
    sim.SetSimInserted(true);
    EXPECT_EQ(Ask("AT+CPIN?"), (Lines{"+CPIN: SIM PIN", "OK"}));  // locked again

    // Two refusals are armed. AT is served without using one, and AT+CSQ and the compound AT+CREG
    // use both. The refused AT+CREG=1 did not take effect, so AT+CREG? still shows mode 0.
    sim.SetBusy(2);
    EXPECT_EQ(Ask("AT"), Lines{"OK"});  // basic commands are not refused
    EXPECT_EQ(Ask("AT+CSQ"), Lines{"+CME ERROR: 769"});
    EXPECT_EQ(Ask("AT+CREG=1;+CREG?"), Lines{"+CME ERROR: 769"});
    EXPECT_EQ(Ask("AT+CREG?"), (Lines{"+CREG: 0,0", "OK"}));
    // Before AT+CMEE=1 the same refusal is a plain ERROR.
    ASSERT_EQ(Ask("AT+CMEE=0"), Lines{"OK"});
    // One more refusal is armed so that the plain-ERROR form can be seen after AT+CMEE=0.
    sim.SetBusy(1);
    EXPECT_EQ(Ask("AT+CSQ"), Lines{"ERROR"});
}

TEST_F(CardTest, RegistrationFollowsTheSimWithReports) {
    Quiet();
    // The reports are switched on while the SIM is still locked, so the card stays unregistered.
    // It reports nothing until the PIN is entered.
    for (const char* c :
         {"AT+CREG=1", "AT+CGREG=1", "AT_OSSYS=1", "AT_OCTI=1", "AT_OSQI=1", "AT_OEANT=1"}) {
        ASSERT_EQ(Ask(c), Lines{"OK"}) << c;
    }
    EXPECT_EQ(Ask("AT+CREG?"), (Lines{"+CREG: 1,0", "OK"}));
    EXPECT_EQ(Ask("AT+CSQ"), (Lines{"+CSQ: 99,99", "OK"}));
    EXPECT_EQ(Ask("AT+COPS?"), (Lines{"+COPS: 0", "OK"}));
    EXPECT_EQ(Ask("AT+CPIN=\"1234\""), Lines{"OK"});
    // Unlocking registers the card. Every enabled report arrives at once in this fixed order:
    // registration, packet registration, system, cell type, signal and antenna.
    EXPECT_EQ(Reports(), (Lines{"+CREG: 1", "+CGREG: 1", "_OSSYSI: 2", "_OCTI: 3", "_OSIGQ: 21,99",
                                "_OEANT: 4"}));
    sim.SetSignal(9, 2);
    sim.SetCellType(2);
    sim.SetTechnology(0);
    // Each single radio change gives exactly one report, in the order of the calls.
    EXPECT_EQ(Reports(), (Lines{"_OSIGQ: 9,2", "_OCTI: 2", "_OSSYSI: 0"}));
    sim.SetCoverage(false);
    // Losing coverage moves both registrations to status 2 (searching) and leaves the other
    // reports silent.
    EXPECT_EQ(Reports(), (Lines{"+CREG: 2", "+CGREG: 2"}));
    sim.SetRoaming(true);
    sim.SetCoverage(true);
    // On regaining coverage while roaming, both registrations report 5, and the system, cell type
    // and signal values are reported again as they were last set.
    EXPECT_EQ(Reports(), (Lines{"+CREG: 5", "+CGREG: 5", "_OSSYSI: 0", "_OCTI: 2", "_OSIGQ: 9,2"}));
    // Mode 2 adds the area and cell identities as quoted hex to the registration answer.
    EXPECT_EQ(Ask("AT+CREG=2;+CREG?"), (Lines{"+CREG: 2,5,\"00C3\",\"0000A13F\"", "OK"}));
    sim.SetSimInserted(false);
    // Removing the SIM drops both registrations to 0.
    EXPECT_EQ(Reports(), (Lines{"+CREG: 0", "+CGREG: 0"}));
}

TEST_F(CardTest, RadioMovesRegistrationAfterTheDelay) {
    Quiet();
    sim.Edit([](CardState& s) {
        s.sim.pinLock = false;
        // With an 80 ms delay, registration comes after power-on rather than at once. Each Reports
        // call below uses a longer wait (150) where it has to span that delay.
        s.network.registrationDelayMs = 80;
    });
    Replug();
    Quiet();
    ASSERT_EQ(Ask("AT+CREG=1"), Lines{"OK"});
    EXPECT_EQ(Reports(150), Lines{"+CREG: 1"});  // registered 80 ms after power-on
    EXPECT_EQ(Ask("AT+CFUN=4"), Lines{"OK"});
    // AT+CFUN=4 drops registration at once, with no delay.
    EXPECT_EQ(Reports(), Lines{"+CREG: 0"});
    EXPECT_EQ(Ask("AT+CFUN?"), (Lines{"+CFUN: 4", "OK"}));
    EXPECT_EQ(Ask("AT+CFUN=1"), Lines{"OK"});
    // Back at full function, the searching status 2 comes within the short wait, and the
    // registered status 1 comes only after the delay.
    EXPECT_EQ(Reports(20), Lines{"+CREG: 2"});
    EXPECT_EQ(Reports(150), Lines{"+CREG: 1"});
    EXPECT_EQ(Ask("AT_OAIR?"), (Lines{"_OAIR: 0", "OK"}));
    EXPECT_EQ(Ask("AT_OAIR=3"), Lines{"OK"});
    // _OAIR=3 deregisters like AT+CFUN=4. _OAIR=2 then runs the same searching-then-registered
    // sequence.
    EXPECT_EQ(Reports(), Lines{"+CREG: 0"});
    EXPECT_EQ(Ask("AT_OAIR=2"), Lines{"OK"});
    EXPECT_EQ(Reports(150), (Lines{"+CREG: 2", "+CREG: 1"}));
}

TEST_F(CardTest, SwitchedOffReportsStayQuiet) {
    Quiet();
    ASSERT_EQ(Ask("AT+CPIN=\"1234\""), Lines{"OK"});
    // The SIM is unlocked and the signal changed, but no report was enabled in this session, so
    // the queue stays empty.
    sim.SetSignal(5, 5);
    EXPECT_TRUE(Reports().empty());
    // The query still answers while reports are off: mode 0, registered 1.
    EXPECT_EQ(Ask("AT+CGREG?"), (Lines{"+CGREG: 0,1", "OK"}));
}

TEST_F(CardTest, VoiceCallsAndTheirReports) {
    Quiet();
    ASSERT_EQ(Ask("AT+CPIN=\"1234\""), Lines{"OK"});
    // Answering with nothing ringing is a plain ERROR.
    EXPECT_EQ(Ask("ATA"), Lines{"ERROR"});  // nothing rings
    sim.IncomingCall("+4930123");
    EXPECT_EQ(Reports(), Lines{"RING"});  // no +CLIP before AT+CLIP=1
    // The unanswered call is hung up so that the next incoming call starts clean.
    ASSERT_EQ(Ask("ATH"), Lines{"OK"});
    ASSERT_EQ(Ask("AT+CLIP=1"), Lines{"OK"});
    sim.IncomingCall("+4930123");
    // Once AT+CLIP=1 is set, each RING is followed by the caller's number with type 145.
    EXPECT_EQ(Reports(), (Lines{"RING", "+CLIP: \"+4930123\",145"}));
    EXPECT_EQ(Ask("ATA"), Lines{"OK"});
    sim.RemoteHangUp();
    // A remote hang-up of the answered call ends it with NO CARRIER.
    EXPECT_EQ(Reports(), Lines{"NO CARRIER"});

    // The trailing semicolon makes this a voice call. With the default outcome it is answered at
    // once, which voice state 3 shows.
    EXPECT_EQ(Ask("ATD+4930999;"), Lines{"OK"});
    EXPECT_EQ(sim.Snapshot().voice.state, 3);  // answered at once by default
    EXPECT_EQ(Ask("ATH"), Lines{"OK"});
    sim.Edit([](CardState& s) { s.voice.dialOutcome = DialOutcome::Busy; });
    EXPECT_EQ(Ask("ATD0301234;"), Lines{"OK"});
    // With the Busy outcome the dial still answers OK, and the result comes afterwards as a BUSY
    // report.
    EXPECT_EQ(Reports(), Lines{"BUSY"});
    sim.Edit([](CardState& s) {
        s.voice.dialOutcome = DialOutcome::NoAnswer;
        s.voice.dialProgressMs = 30;
    });
    EXPECT_EQ(Ask("ATD0301234;"), Lines{"OK"});
    // The NoAnswer result waits the 30 ms dialProgressMs. Nothing comes within the 10 ms wait, and
    // NO CARRIER comes within the 100 ms wait.
    EXPECT_EQ(Reports(10), Lines{});
    EXPECT_EQ(Reports(100), Lines{"NO CARRIER"});
    EXPECT_EQ(Ask("ATD0301234"), Lines{"+CME ERROR: 4"});  // no data calls
    sim.SetCoverage(false);
    // Losing coverage queues registration reports. They are drained here so that only the dial
    // answer is checked.
    Reports();
    EXPECT_EQ(Ask("ATD0301234;"), Lines{"+CME ERROR: 30"});
}

TEST_F(CardTest, IdentityAnswers) {
    Quiet();
    struct Step {
        const char* command;
        Lines answer;
    } steps[] = {
        {"AT+CGSN", {"351234567890123,S4N0R1", "OK"}},
        {"AT_OGSN", {"_OGSN: S4N0R1", "OK"}},
        {"AT_OHWV", {"_OHWV: 2.1", "OK"}},
        {"AT+CGMM", {"WL-HSDPA Card", "OK"}},
        {"AT+CEER", {"+CEER: No cause information available", "OK"}},
        {"AT+CNUM", {"+CME ERROR: 11"}},
        {"AT_OSPDS", {"OK"}},
        {"AT_OSUDL", {"OK"}},
        {"AT_OSRLS", {"_OSRLS: 1", "OK"}},
        {"AT+CRSM=176,12258,0,0,10", {"+CRSM: 144,0,\"989420000021436587F9\"", "OK"}},
        {"AT+CRSM=176,28423,0,0,9", {"+CRSM: 106,130,\"\"", "OK"}},
    };
    // Before the edit the SIM is still locked, so AT+CNUM fails with 11, the same code AT+CIMI
    // gives on a locked SIM in PinPukStateMachine.
    for (const Step& step : steps) EXPECT_EQ(Ask(step.command), step.answer) << step.command;
    sim.Edit([](CardState& s) {
        s.identity.cgsnCommaForm = false;
        s.identity.hardwareVersion = "";
        s.identity.lastError = "";
        s.sim.unlocked = true;
    });
    // With cgsnCommaForm off, AT+CGSN drops the comma part and answers with the first number
    // alone.
    EXPECT_EQ(Ask("AT+CGSN"), (Lines{"351234567890123", "OK"}));
    // With hardwareVersion emptied, _OHWV answers a plain ERROR, and an emptied lastError leaves
    // AT+CEER with a bare OK. Setting unlocked lets AT+CNUM read the own number.
    EXPECT_EQ(Ask("AT_OHWV"), Lines{"ERROR"});
    EXPECT_EQ(Ask("AT+CEER"), Lines{"OK"});
    EXPECT_EQ(Ask("AT+CNUM"), (Lines{"+CNUM: \"Own number\",\"+491701234567\",145", "OK"}));
}
