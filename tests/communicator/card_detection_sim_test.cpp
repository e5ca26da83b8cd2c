// SPDX-License-Identifier: GPL-2.0-or-later
// Card detection against the simulated driver: role files and device nodes
// that are links to real pseudo-terminals, plugged and unplugged the way the
// driver does it.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <thread>

#include "kite/communicator/communicator.h"
#include "kite/communicator/plug_warden.h"
#include "recording_client.h"
#include "sim/lib/card_simulator.h"
#include "support/log_capture.h"
#include "support/test_seam.h"

namespace {

using namespace std::chrono_literals;

// kPatience bounds every wait for a journal entry. With the scan pause set to 10 ms in SetUp,
// kSeveralScans leaves time for at most about fifteen scans.
constexpr auto kPatience = 5s;
constexpr auto kSeveralScans = 150ms;

// Each test gets its own simulator, recording client and Communicator. SetUp puts KITE_ROOT in the
// environment before Initialize, so it is already in place when detection starts.
class CardDetectionWithSimulator : public ::testing::Test {
  protected:
    void SetUp() override {
        // The overwrite flag 1 replaces any value an earlier test left behind.
        setenv("KITE_ROOT", sim_.Root().c_str(), 1);
        Journal::Instance().Clear();
        // Both timings drop to 10 ms so that scans and idle ticks turn over quickly. TearDown
        // restores them from a default-constructed KtLibraryTimings.
        ChangeTestTimings([](KtLibraryTimings& t) { t.scanPauseMs = 10; });
        ChangeTestTimings([](KtLibraryTimings& t) { t.communicatorIdleWaitMs = 10; });
        // The client is attached before Initialize and detached only after Shutdown, so it is in
        // place for the whole run of the worker.
        communicator_.SetClient(&client_);
        ASSERT_EQ(
            communicator_.Initialize(nullptr, &Journal::EventCallback, &Journal::ErrorCallback),
            KtSuccess);
    }
    // Shutdown comes first, before the client is detached and the timings and KITE_ROOT are reset
    // under a running Communicator.
    void TearDown() override {
        communicator_.Shutdown();
        communicator_.SetClient(nullptr);
        ChangeTestTimings(
            [](KtLibraryTimings& t) { t.scanPauseMs = KtLibraryTimings().scanPauseMs; });
        ChangeTestTimings([](KtLibraryTimings& t) {
            t.communicatorIdleWaitMs = KtLibraryTimings().communicatorIdleWaitMs;
        });
        unsetenv("KITE_ROOT");
    }

    // The count is a running total of "card 4" entries in the journal, not a number of new ones.
    // That is why PlugAndUnplugInEitherOrder passes before + 1 and before + 2.
    static bool WaitForCardEvents(int count) {
        return Journal::Instance().WaitFor("card 4", kPatience, count);
    }
    // PwEmptyRecord prepares the record before the call. PwGetCardInfo's status comes back through
    // status, and the record is returned even when the call fails.
    static PwCardInfo Fetch(int* status) {
        PwCardInfo record;
        PwEmptyRecord(record);
        *status = PwGetCardInfo(&record);
        return record;
    }

    cardsim::CardSimulator sim_;
    RecordingClient client_;
    GSM::Communicator communicator_;
};

// Both unplug orders run in turn on one simulator. Each round therefore counts its events from the
// journal total at the start of that round.
TEST_F(CardDetectionWithSimulator, PlugAndUnplugInEitherOrder) {
    for (cardsim::UnplugOrder order :
         {cardsim::UnplugOrder::FilesFirst, cardsim::UnplugOrder::HangUpFirst}) {
        const int before = Journal::Instance().Count("card 4");
        sim_.Plug();
        ASSERT_TRUE(WaitForCardEvents(before + 1));
        int status = -1;
        const PwCardInfo record = Fetch(&status);
        ASSERT_EQ(status, 0);
        EXPECT_EQ(record.cardState, PwCardStatePresent);
        EXPECT_EQ(record.capabilityFlags, 0x06E3u);
        // Stored as the system names them, without the test's root.
        EXPECT_STREQ(record.ports[PwPortApplication], "/dev/ttyHS0");
        EXPECT_STREQ(record.ports[PwPortModem], "/dev/ttyHS2");
        EXPECT_STREQ(record.ports[PwPortNetwork], "vyn0");

        sim_.Unplug({order, 50});
        // The round's second card event is the removal. After it, PwGetCardInfo must answer
        // PwErrorNoCard instead of the old record.
        ASSERT_TRUE(WaitForCardEvents(before + 2));
        Fetch(&status);
        EXPECT_EQ(status, PwErrorNoCard);
    }
}

// Roles go to ports 0, 1, 3 and 4, and no network file is published. Each role's slot gets the
// device named after its port number, and the network slot stays an empty string.
TEST_F(CardDetectionWithSimulator, EveryRoleTheDriverCanPublish) {
    cardsim::PlugOptions options;
    options.ports = {{0, cardsim::Role::Diagnostics},
                     {1, cardsim::Role::Application},
                     {3, cardsim::Role::Modem},
                     {4, cardsim::Role::Application2}};
    options.networkFile = false;
    sim_.Plug(options);
    ASSERT_TRUE(WaitForCardEvents(1));
    int status = -1;
    const PwCardInfo record = Fetch(&status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(record.capabilityFlags, 0x0EE1u);
    EXPECT_STREQ(record.ports[PwPortApplication], "/dev/ttyHS1");
    EXPECT_STREQ(record.ports[PwPortModem], "/dev/ttyHS3");
    EXPECT_STREQ(record.ports[PwPortNetwork], "");
    EXPECT_STREQ(record.ports[PwPortDiagnostics], "/dev/ttyHS0");
    EXPECT_STREQ(record.ports[PwPortApplication2], "/dev/ttyHS4");
}

// A broken role file published before the unplug holds detection back: no second card event
// appears, and the skip line is logged on at least two scans. Clearing the role lets detection
// catch up and report the card as gone.
TEST_F(CardDetectionWithSimulator, InconsistentDriverHoldsTheLastKnownState) {
    LogCapture log;
    sim_.Plug();
    ASSERT_TRUE(WaitForCardEvents(1));
    sim_.PublishBrokenRole(5, "Diagnostics");
    sim_.Unplug();
    std::this_thread::sleep_for(kSeveralScans);
    EXPECT_EQ(Journal::Instance().Count("card 4"), 1);
    EXPECT_GE(log.Count("Pw: Driver is in inconsistent state, skipping card detection"), 2);

    sim_.ClearBrokenRole(5);
    ASSERT_TRUE(WaitForCardEvents(2));
    int status = -1;
    Fetch(&status);
    EXPECT_EQ(status, PwErrorNoCard);
}

// PostReleaseDevice(1) is posted while the card is still plugged. After the exit entry a second
// card event follows, and PwGetCardInfo still returns 0, so the card is reported again rather than
// dropped.
TEST_F(CardDetectionWithSimulator, ReleasedByTheDriverWhileStillPlugged) {
    sim_.Plug();
    ASSERT_TRUE(WaitForCardEvents(1));
    ASSERT_EQ(communicator_.PostReleaseDevice(1), KtSuccess);
    ASSERT_TRUE(Journal::Instance().WaitFor("exit 1", kPatience));
    ASSERT_TRUE(WaitForCardEvents(2));
    int status = -1;
    Fetch(&status);
    EXPECT_EQ(status, 0);
}

}  // namespace
