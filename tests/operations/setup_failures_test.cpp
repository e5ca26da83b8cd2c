// SPDX-License-Identifier: GPL-2.0-or-later
// How the set-up treats each step's failure: the fatal ones end it with the
// step's code and leave the device Found, the ignored ones let it finish.
// Also the busy retry and a card that never answers.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "kite/device/device.h"
#include "kite/device/device_types.h"
#include "kite/frame/api_call.h"
#include "kite/kite.h"
#include "operations/setup_card.h"
#include "support/library_fixture.h"
#include "support/log_capture.h"
#include "support/test_seam.h"

namespace {

using setup_test::Commands;
using setup_test::UnlockedSim;

// What an ignored failure still leaves behind.
enum class Trace { None, VoiceOff, NoHomeNetworks, SimStatusLogged, NoSimStatusQuery };

// One row of the table: a set-up step scripted to fail a single time, and what KtInitDevice must
// then return; rows that leave no trace can omit the last field, which defaults to None.
struct FailureCase {
    const char* name;
    // Scripted with a count of 1, so only the first command matching this pattern fails and a
    // later run of the set-up gets the card's usual answer.
    const char* pattern;             // the command that fails (once)
    std::vector<std::string> lines;  // what it answers before its final result
    // The final result line the failing step answers, such as "OK", "ERROR" or "+CME ERROR: 3".
    const char* final;
    // The expected return; the test treats a negative value as a fatal row and zero as an ignored
    // one.
    KtResult expected;  // what KtInitDevice returns
    Trace trace = Trace::None;
};

// gtest appends this string to each instantiated test's name, so every row's name must be unique
// within its table and usable as an identifier.
std::string CaseName(const testing::TestParamInfo<FailureCase>& info) {
    return info.param.name;
}

class SetupStepFailure : public LibraryWithCard, public testing::WithParamInterface<FailureCase> {};

// The library's code for the card's "+CME ERROR: 3", shared by the rows that expect it.
const KtResult kCme3 = KtCmeError(3);

// Before "AT+CMEE=1" a card error is a plain "ERROR".
const FailureCase kFatal[] = {
    {"EchoOff", "ATE0", {}, "ERROR", KtErrorAtError},
    {"NumericErrors", "AT+CMEE=1", {}, "ERROR", KtErrorAtError},
    {"Firmware", "AT+CGMR", {}, "+CME ERROR: 3", kCme3},
    {"CharacterSet", "AT+CSCS=*", {}, "+CME ERROR: 3", kCme3},
    {"NetworkModes", "AT_OPSYS=?", {}, "+CME ERROR: 3", kCme3},
    {"NetworkModesWrongForm", "AT_OPSYS=?", {"+OPSYS: (1)"}, "OK", KtErrorUnexpectedAnswer},
    {"SystemReports", "AT_OSSYS=1", {}, "+CME ERROR: 3", kCme3},
    {"CurrentSystem", "AT_OSSYS?", {}, "+CME ERROR: 3", kCme3},
    {"CurrentSystemWrongForm", "AT_OSSYS?", {"_OSSYS: 1"}, "OK", KtErrorUnexpectedAnswer},
    {"SignalReports", "AT_OSQI=1", {}, "+CME ERROR: 3", kCme3},
    {"AntennaReportsCardError", "AT_OEANT=1", {}, "+CME ERROR: 4", KtCmeError(4)},
    {"ContextReports", "AT_OGACT=1", {}, "+CME ERROR: 3", kCme3},
    {"CircuitRegistration", "AT+CREG=*", {}, "+CME ERROR: 3", kCme3},
    {"PacketRegistration", "AT+CGREG=*", {}, "+CME ERROR: 3", kCme3},
    {"CellTypeReports", "AT_OCTI=1", {}, "ERROR", KtErrorAtError},
};

// Each of these rows must still end in 0 and Initialized. The antenna step appears in both tables:
// a plain "ERROR" to "AT_OEANT=1" is passed over, while a card error to the same command ends the
// set-up.
const FailureCase kIgnored[] = {
    {"AntennaReportsPlainError", "AT_OEANT=1", {}, "ERROR", 0},
    {"VoiceQuery", "AT_OPCMENABLE?", {}, "+CME ERROR: 3", 0, Trace::VoiceOff},
    {"CallerNumberReports", "AT+CLIP=1", {}, "+CME ERROR: 3", 0, Trace::VoiceOff},
    {"Imsi", "AT+CIMI", {}, "+CME ERROR: 3", 0, Trace::NoHomeNetworks},
    {"LeftoverCall", "AT_OWANCALL=*", {}, "+CME ERROR: 3", 0},
    {"ZeroQuery", "AT_OZERO?", {}, "ERROR", 0},
    {"ZeroReset", "AT_OZERO=0", {}, "ERROR", 0},
    {"PinState", "AT+CPIN?", {}, "+CME ERROR: 100", 0, Trace::NoSimStatusQuery},
    {"SimStatus", "AT_OBLS", {}, "ERROR", 0, Trace::SimStatusLogged},
};

}  // namespace

TEST_P(SetupStepFailure, EndsOrContinuesAsTheStepRequires) {
    const FailureCase& step = GetParam();
    UnlockedSim(sim);
    ASSERT_TRUE(PlugAndWaitFound());
    // The script is set only after detection has found the card, so detection's own commands never
    // meet the failure.
    sim.Script(step.pattern, step.lines, step.final, 1);
    // Created before KtInitDevice so the messages the set-up logs are captured.
    LogCapture log;
    EXPECT_EQ(KtInitDevice(1, 0), step.expected);
    GSM::Device& device = GSM::TheDevice();
    if (step.expected < 0) {
        // A fatal step leaves the device Found rather than Initialized, which is what lets
        // KtInitDevice be called again.
        EXPECT_EQ(device.GetDeviceState(), GSM::Found);
        // The card answers again: a second run finishes the set-up.
        EXPECT_EQ(KtInitDevice(1, 0), 0);
        // Fatal rows stop here; the trace checks below are for ignored failures only.
        return;
    }
    EXPECT_EQ(device.GetDeviceState(), GSM::Initialized);
    switch (step.trace) {
        case Trace::None:
            break;
        case Trace::VoiceOff:
            EXPECT_EQ(device.IsVoiceSupported(), 0);
            break;
        case Trace::NoHomeNetworks:
            // With the IMSI refused, both home-network numbers stay 0.
            EXPECT_EQ(device.simHomeNetworks[0].load(), 0);
            EXPECT_EQ(device.simHomeNetworks[1].load(), 0);
            break;
        case Trace::SimStatusLogged:
            EXPECT_EQ(device.GetSimState(), 0);
            EXPECT_TRUE(
                log.Contains("Kt: Could not query SIM status (rc=0x84000003), assuming "
                             "SIM is not initialized"));
            break;
        case Trace::NoSimStatusQuery:
            // A failed "AT+CPIN?" means the SIM status command is never sent at all.
            EXPECT_EQ(sim.CountCommands("AT_OBLS"), 0);
            break;
    }
}

INSTANTIATE_TEST_SUITE_P(Fatal, SetupStepFailure, testing::ValuesIn(kFatal), CaseName);
INSTANTIATE_TEST_SUITE_P(Ignored, SetupStepFailure, testing::ValuesIn(kIgnored), CaseName);

namespace {

class SetupRetry : public LibraryWithCard {};

}  // namespace

// Shows the whole set-up restarting after a busy answer: the probe "AT" and "ATE0" are counted
// twice, not only the busy "AT+CGMR". Clearing the transcript first keeps detection's commands out
// of the counts.
TEST_F(SetupRetry, ABusyCardMakesTheWholeSetupStartAgain) {
    // A short pause keeps the retry quick; 769 is the code the test makes the card answer to mark
    // it busy.
    ChangeTestTimings([](KtLibraryTimings& t) { t.busyRetryPauseMs = 50; });
    UnlockedSim(sim);
    ASSERT_TRUE(PlugAndWaitFound());
    sim.ClearTranscript();
    sim.Script("AT+CGMR", {}, "+CME ERROR: 769", 1);
    EXPECT_EQ(KtInitDevice(1, 0), 0);
    EXPECT_EQ(sim.CountCommands("AT"), 2) << "the probe again";
    EXPECT_EQ(sim.CountCommands("ATE0"), 2);
    EXPECT_EQ(sim.CountCommands("AT+CGMR"), 2);
    EXPECT_EQ(GSM::TheDevice().GetDeviceState(), GSM::Initialized);
}

// The script has no count here, so every "AT_OGACT=1" answers busy; the retry stops once the 300
// ms limit is reached, after at least two tries.
TEST_F(SetupRetry, ACardBusyForEverEndsInTheBusyTimeout) {
    ChangeTestTimings([](KtLibraryTimings& t) { t.busyRetryPauseMs = 20; });
    ChangeTestTimings([](KtLibraryTimings& t) { t.busyRetryLimitMs = 300; });
    ASSERT_TRUE(PlugAndWaitFound());
    sim.Script("AT_OGACT=1", {}, "+CME ERROR: 769");
    EXPECT_EQ(KtInitDevice(1, 0), KtErrorBusyTimeout);
    EXPECT_GE(sim.CountCommands("AT_OGACT=1"), 2);
    EXPECT_EQ(GSM::TheDevice().GetDeviceState(), GSM::Found);
}

// The probe's full cost, fixed by the card: three 2 s time-outs and nine
// 333 ms pauses, then the set-up goes on and "ATE0" times out after 3 s.
TEST_F(SetupRetry, ACardThatNeverAnswersCostsThreeProbesAndNinePauses) {
    ASSERT_TRUE(PlugAndWaitFound());
    sim.ClearTranscript();
    sim.SetStalled(true);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(KtInitDevice(1, 0), KtErrorAnswerTimeout);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(Commands(sim), std::vector<std::string>({"AT", "AT", "AT", "ATE0"}));
    // With the numbers above: 3 * 2000 + 9 * 333 + 3000 = 11997 ms at least.
    EXPECT_GE(elapsed, std::chrono::milliseconds(3 * 2000 + 9 * 333 + 3000));
    EXPECT_EQ(GSM::TheDevice().GetDeviceState(), GSM::Found);
}
