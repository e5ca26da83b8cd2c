// SPDX-License-Identifier: GPL-2.0-or-later
// KtInitDevice against the simulated card: the command sequence, what the
// answers and reports leave in the state model, and the card variants.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "kite/communicator/communicator.h"
#include "kite/device/device.h"
#include "kite/device/device_types.h"
#include "kite/frame/api_call.h"
#include "kite/kite.h"
#include "kite/operations/setup.h"
#include "operations/setup_card.h"
#include "support/library_fixture.h"
#include "support/log_capture.h"

namespace {

using setup_test::CardFactsOverride;
using setup_test::Commands;
using setup_test::UnlockedSim;
using setup_test::UseCard;

// What the detected card (type 0x1220, platform 2) is sent, in order, with
// an unlocked SIM.
const std::vector<std::string> kDetectedCardSequence = {
    "AT",
    "ATE0",
    "AT+CMEE=1",
    "AT+CGMR",
    "AT+CSCS=\"GSM\"",
    "AT_OPSYS=?",
    "AT_OSSYS=1",
    "AT_OSSYS?",
    "AT_OSQI=1",
    "AT_OEANT=1",
    "AT_OGACT=1",
    "AT_OPCMENABLE?",
    "AT+CLIP=1",
    "AT+CREG=1;+CREG?",
    "AT+CGREG=1;+CGREG?",
    "AT_OCTI=1",
    "AT+CIMI",
    "AT_OWANCALL=1,0,0",
    "AT_OZERO?",
    "AT_OZERO=0",
    "AT+CPIN?",
    "AT+CNMI=2,1,0,1;+CMGF=0",
    "AT_OBLS",
};

// Runs KtInitDevice against the simulated card and checks both the commands in the transcript and
// the state they leave in the device.
class CardSetup : public LibraryWithCard {
  protected:
    // Bound once when the fixture is built; the table-driven tests keep reading it after each
    // Restart.
    GSM::Device& device = GSM::TheDevice();

    // The commands of the set-up: those sent up to KtInitDevice's return.
    std::vector<std::string> SetupCommands(size_t count) {
        // Commands sent after KtInitDevice returns (reports' follow-ups, polls) also land in the
        // transcript, so only the first count lines are kept; a shorter transcript is returned as
        // it is and then fails the comparison.
        std::vector<std::string> all = Commands(sim);
        if (all.size() > count) all.resize(count);
        return all;
    }

    // The library and the card start afresh (for rows of a table).
    void Restart() {
        // Order matters: the library is shut down before the card is unplugged, and the transcript
        // is emptied before the library comes back with the notification callbacks. The card is
        // not plugged in again here; the next row's PlugAndWaitFound does that.
        KtUninitialize();
        sim.Unplug();
        sim.ClearTranscript();
        ASSERT_EQ(KtInitialize(nullptr, &NotificationLog::OnEvent, &NotificationLog::OnError), 0);
    }

    // Applies the overriding card facts only after detection has reported the card, so they
    // replace the detected ones before the set-up reads them; the cleared transcript then holds
    // only the set-up's commands. Returns false when detection fails.
    bool InitializedAfterFound(const CardFactsOverride& facts) {
        if (!PlugAndWaitFound()) return false;
        UseCard(facts);
        sim.ClearTranscript();
        return KtInitDevice(1, 0) == 0;
    }
};

}  // namespace

TEST_F(CardSetup, UnlockedSimReachesInitializedWithTheCardsReports) {
    UnlockedSim(sim);
    // The card registers a moment after power-on, when its reports are on.
    sim.Edit([](cardsim::CardState& s) { s.network.registrationDelayMs = 1500; });
    ASSERT_TRUE(PlugAndWaitFound());
    sim.ClearTranscript();
    notifications.Clear();
    ASSERT_EQ(KtInitDevice(1, 0), 0);
    EXPECT_EQ(SetupCommands(kDetectedCardSequence.size()), kDetectedCardSequence);

    int state = -1;
    ASSERT_EQ(KtGetDeviceState(&state), 0);
    EXPECT_EQ(state, GSM::Initialized);
    EXPECT_EQ(device.GetSimState(), 1);
    EXPECT_EQ(device.IsVoiceSupported(), 1);
    EXPECT_EQ(device.removabilityType.load(), 2);
    EXPECT_EQ(device.networkModeSelectable.load(), 1);
    // Taken from the default IMSI: its first six digits and its first five.
    EXPECT_EQ(device.simHomeNetworks[0].load(), 262019);
    EXPECT_EQ(device.simHomeNetworks[1].load(), 26201);
    EXPECT_EQ(device.postPinDone.load(), 1);

    // The reports of the registration: "+CREG:", "+CGREG:", "_OSSYSI:", "_OCTI:".
    EXPECT_TRUE(WaitUntil(
        [&] {
            // The registration reports are handled after KtInitDevice returns, so their effects
            // are polled for rather than checked at once.
            return device.GetCircuitSwitchedState() == GSM::Registered &&
                   device.GetPacketSwitchedState() == GSM::Registered &&
                   device.GetEdgeState() == 1 && device.GetVoiceState() == GSM::VoiceDisconnected;
        },
        std::chrono::milliseconds(4000)));
    EXPECT_EQ(device.GetAccessTechnology(), GSM::PacketSwitchedTechnologyUmts);
    // A signal report from the card; the cached pair changes only once the device has read that
    // report, hence the wait.
    sim.SetSignal(17, 99);
    EXPECT_TRUE(WaitUntil(
        [&] {
            int rssi = 0;
            int ber = 0;
            device.GetSignalQuality(&rssi, &ber);
            return rssi == 17 && ber == 99;
        },
        std::chrono::milliseconds(2000)));
    sim.SetAntennaLevel(3);
    EXPECT_TRUE(WaitUntil([&] { return device.GetWcdmaSignalQuality() == 3; },
                          std::chrono::milliseconds(2000)));

    // Each state is set before its notification is posted, and notifications
    // reach the callback on the Communicator's thread: wait for them.
    const std::vector<int> expected = {EventDeviceState,         EventSimState,
                                       EventPacketSwitchedState, EventEdgeState,
                                       EventSignalQuality,       EventWcdmaSignalQuality};
    // Recomputed on each call, so it serves both as the wait condition and as the list printed on
    // failure.
    const auto missing = [&] {
        const std::vector<int> events = notifications.EventNumbers();
        std::vector<int> absent;
        for (int event : expected) {
            if (std::find(events.begin(), events.end(), event) == events.end()) {
                absent.push_back(event);
            }
        }
        return absent;
    };
    EXPECT_TRUE(WaitUntil([&] { return missing().empty(); }, std::chrono::milliseconds(2000)))
        << "notifications missing: " << ::testing::PrintToString(missing());
}

TEST_F(CardSetup, RegisteredAtPowerOnIsLearntFromTheQueries) {
    UnlockedSim(sim);
    // No registration delay is set, so the card is already registered when the set-up sends
    // "AT+CREG=1;+CREG?", and the state comes from that answer.
    ASSERT_TRUE(PlugAndInitialize());
    EXPECT_EQ(device.GetCircuitSwitchedState(), GSM::Registered);
    EXPECT_EQ(device.GetAccessTechnology(), GSM::PacketSwitchedTechnologyUmts);
    // The set-up found UMTS, which is what starts the HSDPA polling.
    EXPECT_EQ(GSM::TheCommunicator().IsHsdpaPolling(), 1);
    // "+CGREG:" is applied by the Communicator, which then asks for the cell type.
    EXPECT_TRUE(WaitUntil(
        [&] {
            return device.GetPacketSwitchedState() == GSM::Registered && device.GetEdgeState() == 1;
        },
        std::chrono::milliseconds(3000)));
}

TEST_F(CardSetup, SimNeedingAPinStopsAtSimPinAndRoutesMessagesOnceUnlocked) {
    // No UnlockedSim here: the simulated SIM asks for a PIN, yet the set-up still reaches
    // Initialized.
    ASSERT_TRUE(PlugAndWaitFound());
    ASSERT_EQ(KtInitDevice(1, 0), 0);
    int state = -1;
    ASSERT_EQ(KtGetDeviceState(&state), 0);
    EXPECT_EQ(state, GSM::Initialized);
    EXPECT_EQ(device.GetSimState(), 0);
    EXPECT_EQ(device.simHomeNetworks[0].load(), 0) << "a locked SIM refuses its IMSI";
    EXPECT_EQ(device.simHomeNetworks[1].load(), 0);
    // A SIM still waiting for its PIN gets no "AT_OBLS" status query.
    EXPECT_EQ(sim.CountCommands("AT_OBLS"), 0);
    int pin = -1;
    ASSERT_EQ(KtGetPinState(&pin), 0);
    EXPECT_EQ(pin, GSM::SimPin);
    // Message routing ("AT+CNMI=...") is held back until the PIN is entered.
    EXPECT_EQ(sim.CountCommands("AT+CNMI=*"), 0);

    ASSERT_EQ(KtEnterPin("1234"), 0);
    EXPECT_EQ(sim.CountCommands("AT+CNMI=2,1,0,1;+CMGF=0"), 1);
    ASSERT_EQ(KtGetPinState(&pin), 0);
    EXPECT_EQ(pin, GSM::PinReady);
    // Reading the PIN state again after unlocking must not repeat the post-PIN operation.
    ASSERT_EQ(KtGetPinState(&pin), 0);
    EXPECT_EQ(sim.CountCommands("AT+CNMI=*"), 1) << "the post-PIN operation runs once";
    EXPECT_EQ(device.GetSimState(), 0);
}

TEST_F(CardSetup, ShortSetupSendsOnlyTheDialectCommands) {
    ASSERT_TRUE(PlugAndWaitFound());
    sim.ClearTranscript();
    // A first argument of 0 asks for the short set-up: only the probe, the dialect commands and
    // the PIN query, with no reports switched on.
    ASSERT_EQ(KtInitDevice(0, 0), 0);
    EXPECT_EQ(Commands(sim), std::vector<std::string>({"AT", "ATE0", "AT+CMEE=1", "AT+CGMR",
                                                       "AT+CSCS=\"GSM\"", "AT+CPIN?"}));
    EXPECT_EQ(device.GetDeviceState(), GSM::Initialized);
    EXPECT_EQ(sim.Snapshot().session.cregMode, 0) << "no registration reports enabled";
}

TEST_F(CardSetup, AnInitializedDeviceIsLeftAlone) {
    ASSERT_TRUE(PlugAndInitialize());
    const size_t before = sim.TranscriptSize();
    EXPECT_EQ(KtInitDevice(1, 0), 0);
    // Gives any command sent in the background time to show up in the transcript before the count
    // is compared.
    SleepMs(50);
    EXPECT_EQ(sim.TranscriptSize(), before);
}

TEST_F(CardSetup, RefusedWithoutLibraryOrCard) {
    // The library is initialized but no card is plugged in; once it is shut down, the code changes
    // to NotInitialized.
    EXPECT_EQ(KtInitDevice(1, 0), KtErrorDeviceNotAvailable);
    EXPECT_EQ(KtEnableExtendedErrorReporting(), KtErrorDeviceNotAvailable);
    EXPECT_EQ(KtEnableRegistrationEvents(), KtErrorDeviceNotAvailable);
    KtUninitialize();
    EXPECT_EQ(KtInitDevice(1, 0), KtErrorNotInitialized);
}

TEST_F(CardSetup, WaitsBeforeStartingWhenAsked) {
    ASSERT_TRUE(PlugAndWaitFound());
    LogCapture log;
    const auto start = std::chrono::steady_clock::now();
    // The second argument is a pause in milliseconds, taken before the first command is sent.
    ASSERT_EQ(KtInitDevice(0, 300), 0);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
    EXPECT_TRUE(log.Contains("Kt: Waiting 300 milliseconds before initializing..."));
}

// The registration reports can be switched on by themselves, without running the set-up, on a card
// that has only been found.
TEST_F(CardSetup, RegistrationEventsOnTheirOwn) {
    ASSERT_TRUE(PlugAndWaitFound());
    sim.ClearTranscript();
    ASSERT_EQ(KtEnableRegistrationEvents(), 0);
    EXPECT_EQ(CommandsBesidesPolls(sim),
              std::vector<std::string>({"AT+CREG=1;+CREG?", "AT+CGREG=1;+CGREG?", "AT_OCTI=1"}));
    ASSERT_EQ(KtEnableExtendedErrorReporting(), 0);
    EXPECT_EQ(sim.Snapshot().session.cmee, 1);
}

// ---- Card variants ------------------------------------------------------------------

TEST_F(CardSetup, PlatformThreeCardUsesItsOwnReports) {
    UnlockedSim(sim);
    // Only the type and platform are given; kind, radio capability and capability flags keep the
    // detected values.
    ASSERT_TRUE(InitializedAfterFound({kPwDetectedCardType, 3}));
    const std::vector<std::string> sent = Commands(sim);
    auto has = [&](const char* command) {
        return std::find(sent.begin(), sent.end(), command) != sent.end();
    };
    EXPECT_TRUE(has("AT*MCSQ=1"));
    EXPECT_FALSE(has("AT_OSQI=1"));
    EXPECT_FALSE(has("AT_OPSYS=?")) << "only platform-2 cards have network modes";
    // The post-PIN operation turns the radio-technology report on and asks it.
    EXPECT_TRUE(has("AT*MRINFO=1"));
    EXPECT_TRUE(has("AT*MRINFO?"));
    // The EDGE state comes from the answer to "AT*MRINFO?", which the post-PIN operation asks for.
    EXPECT_EQ(device.GetEdgeState(), 1) << "*MRINFO: 2,0 has the EDGE bit";
}

TEST_F(CardSetup, CardType0E00SkipsWhatItLacks) {
    // A single network mode in the "_OPSYS" range, as this card type has.
    sim.Edit([](cardsim::CardState& s) { s.network.opsysRange = "(1),(0-2)"; });
    ASSERT_TRUE(InitializedAfterFound({0x0E00, 2}));
    const std::vector<std::string> sent = Commands(sim);
    auto has = [&](const char* command) {
        return std::find(sent.begin(), sent.end(), command) != sent.end();
    };
    EXPECT_EQ(device.networkModeSelectable.load(), 0);
    EXPECT_FALSE(has("AT_OSSYS=1")) << "a single network mode on this type";
    EXPECT_FALSE(has("AT_OSQI=1"));
    EXPECT_FALSE(has("AT_OPCMENABLE?"));
    EXPECT_FALSE(has("AT+CREG=1;+CREG?"));
    EXPECT_TRUE(has("AT+CGREG=1;+CGREG?"));
    EXPECT_EQ(device.removabilityType.load(), 1);
    EXPECT_EQ(device.IsVoiceSupported(), 0);
}

TEST_F(CardSetup, NetworkModesFollowTheOpsysAnswer) {
    struct Row {
        const char* answer;
        int selectable;
    };
    // A single mode such as "(1)" reads as not selectable, even with extra spaces after the colon;
    // any range like "(0-5)" or "(1-3)" is selectable. "AT_OSSYS=1" is sent only when a choice
    // exists, so its count equals the expected flag.
    for (const Row& row : {Row{"_OPSYS: (1),(0-2)", 0}, Row{"_OPSYS: (0-5),(0-2)", 1},
                           Row{"_OPSYS:(1-3)", 1}, Row{"_OPSYS:   (1),(0-2)", 0}}) {
        SCOPED_TRACE(row.answer);
        ASSERT_TRUE(PlugAndWaitFound());
        UseCard({0x0E00, 2});
        sim.Script("AT_OPSYS=?", {row.answer}, "OK", 1);
        ASSERT_EQ(KtInitDevice(1, 0), 0);
        EXPECT_EQ(device.networkModeSelectable.load(), row.selectable);
        EXPECT_EQ(sim.CountCommands("AT_OSSYS=1"), row.selectable);
        // Wrapped so that a failed assertion inside Restart also stops the loop.
        ASSERT_NO_FATAL_FAILURE(Restart());
    }
}

TEST_F(CardSetup, CurrentSystemSetsTheTechnology) {
    struct Row {
        const char* answer;
        int technology;
    };
    // The second "_OSSYS" field chooses the technology: 2 gives UMTS, 0 gives GPRS, and 3 gives
    // none. HSDPA polling starts only for UMTS.
    for (const Row& row : {Row{"_OSSYS: 1,2", GSM::PacketSwitchedTechnologyUmts},
                           Row{"_OSSYS: 1,0", GSM::PacketSwitchedTechnologyGprs},
                           Row{"_OSSYS: 1,3", GSM::PacketSwitchedTechnologyNone}}) {
        SCOPED_TRACE(row.answer);
        ASSERT_TRUE(PlugAndWaitFound());
        sim.Script("AT_OSSYS?", {row.answer}, "OK", 1);
        ASSERT_EQ(KtInitDevice(1, 0), 0);
        EXPECT_EQ(device.GetAccessTechnology(), row.technology);
        EXPECT_EQ(GSM::TheCommunicator().IsHsdpaPolling(),
                  row.technology == GSM::PacketSwitchedTechnologyUmts ? 1 : 0);
        ASSERT_NO_FATAL_FAILURE(Restart());
    }
}

TEST_F(CardSetup, CardWithoutUmtsIsGprs) {
    // Platform 0, kind 0 and radio capability 3: a card without UMTS, so the technology is GPRS
    // whatever the card answers.
    ASSERT_TRUE(InitializedAfterFound({kPwDetectedCardType, 0, 0, 3}));
    EXPECT_EQ(device.GetAccessTechnology(), GSM::PacketSwitchedTechnologyGprs);
}

TEST_F(CardSetup, VoiceKindAsksNoVoiceQuery) {
    // Kind 1 counts as voice-capable without asking, and caller-number reports are switched on
    // directly.
    ASSERT_TRUE(InitializedAfterFound({kPwDetectedCardType, 2, 1}));
    EXPECT_EQ(sim.CountCommands("AT_OPCMENABLE?"), 0);
    EXPECT_EQ(sim.CountCommands("AT+CLIP=1"), 1);
    EXPECT_EQ(device.IsVoiceSupported(), 1);
}

TEST_F(CardSetup, VoiceQueryDecidesForOtherKinds) {
    // For other kinds the card's answer to the voice query decides; with no voice, "AT+CLIP=1" is
    // never sent.
    sim.Edit([](cardsim::CardState& s) { s.identity.voice = false; });
    ASSERT_TRUE(PlugAndInitialize());
    EXPECT_EQ(sim.CountCommands("AT+CLIP=1"), 0);
    EXPECT_EQ(device.IsVoiceSupported(), 0);
}

TEST_F(CardSetup, CardType0C00ReadsRemovabilityFromTheSerialNumber) {
    struct Row {
        bool commaForm;
        const char* serial;
        int removability;
        bool warned;
    };
    // In the comma form "S4N0R1" gives 1 and "Z12345" gives 3; without the comma form no serial
    // number is found, the type stays 0 and a warning is logged.
    for (const Row& row : {Row{true, "S4N0R1", 1, false}, Row{true, "Z12345", 3, false},
                           Row{false, "S4N0R1", 0, true}}) {
        SCOPED_TRACE(row.serial);
        // Set before InitializedAfterFound plugs the card in again, so the card answers "AT+CGSN"
        // with this row's serial number.
        sim.Edit([&](cardsim::CardState& s) {
            s.identity.cgsnCommaForm = row.commaForm;
            s.identity.serial = row.serial;
        });
        LogCapture log;
        ASSERT_TRUE(InitializedAfterFound({0x0C00, 2}));
        EXPECT_EQ(device.removabilityType.load(), row.removability);
        EXPECT_EQ(log.Contains("Kt: No serial number found in the answer, removability type is "
                               "undeterminable"),
                  row.warned);
        ASSERT_NO_FATAL_FAILURE(Restart());
    }
}

TEST_F(CardSetup, CardType0C00NeedsItsSerialNumber) {
    ASSERT_TRUE(PlugAndWaitFound());
    UseCard({0x0C00, 2});
    // For this card type the serial number is a step the set-up needs, so its failure is fatal and
    // the device stays Found.
    sim.Script("AT+CGSN", {}, "+CME ERROR: 3", 1);
    EXPECT_EQ(KtInitDevice(1, 0), KtCmeError(3));
    EXPECT_EQ(device.GetDeviceState(), GSM::Found);
}

TEST_F(CardSetup, SimHomeNetworksComeFromTheImsi) {
    struct Row {
        const char* imsi;
        int six;
        int five;
    };
    // "262019876543210" gives 262019 and 26201; "123456" gives 0 for the six-digit number but
    // 12345 for the five-digit one; "1234" is too short for either and gives 0 and 0.
    for (const Row& row :
         {Row{"262019876543210", 262019, 26201}, Row{"123456", 0, 12345}, Row{"1234", 0, 0}}) {
        SCOPED_TRACE(row.imsi);
        UnlockedSim(sim);
        sim.Edit([&](cardsim::CardState& s) { s.sim.imsi = row.imsi; });
        ASSERT_TRUE(PlugAndInitialize());
        EXPECT_EQ(device.simHomeNetworks[0].load(), row.six);
        EXPECT_EQ(device.simHomeNetworks[1].load(), row.five);
        ASSERT_NO_FATAL_FAILURE(Restart());
    }
}

TEST_F(CardSetup, ZeroSettingIsResetOnlyWhenSet) {
    sim.Edit([](cardsim::CardState& s) { s.identity.ozero = 0; });
    ASSERT_TRUE(PlugAndInitialize());
    EXPECT_EQ(sim.CountCommands("AT_OZERO?"), 1);
    // With the setting already 0, the query is sent but no reset command follows.
    EXPECT_EQ(sim.CountCommands("AT_OZERO=0"), 0);
}
