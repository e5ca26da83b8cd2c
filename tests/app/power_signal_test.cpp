// SPDX-License-Identifier: GPL-2.0-or-later
// SIGPWR out of its handler: one receiver call, and one EVT_STANDBY, per
// delivery.
#include "app/power_signal.h"

#include <signal.h>
#include <unistd.h>
#include <wx/dialog.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "app/app_events.h"
#include "app/frame_main.h"
#include "app/sarvo_app.h"
#include "tests/app/app_test_support.h"

namespace {

using testing::Return;

bool WaitFor(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

TEST(PowerSignalForwarder, EachDeliveryReachesTheReceiverOnce) {
    std::atomic<int> calls{0};
    std::atomic<bool> onOtherThread{false};
    const std::thread::id signalled = std::this_thread::get_id();
    PowerSignalForwarder forwarder;
    ASSERT_TRUE(forwarder.Start([&] {
        onOtherThread = std::this_thread::get_id() != signalled;
        ++calls;
    }));
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(raise(SIGPWR), 0);
        // Standard signals merge while pending; wait for each one to land.
        ASSERT_TRUE(WaitFor([&] { return calls == i + 1; }));
    }
    forwarder.Stop();
    EXPECT_EQ(calls, 3);
    EXPECT_TRUE(onOtherThread);
}

TEST(PowerSignalForwarder, AfterStopTheSignalIsIgnored) {
    std::atomic<int> calls{0};
    PowerSignalForwarder forwarder;
    ASSERT_TRUE(forwarder.Start([&] { ++calls; }));
    EXPECT_FALSE(forwarder.Start([] {}));  // one at a time
    forwarder.Stop();
    ASSERT_EQ(raise(SIGPWR), 0);  // would end the process if not ignored
    EXPECT_EQ(calls, 0);
    // And it can be started again.
    ASSERT_TRUE(forwarder.Start([&] { ++calls; }));
    ASSERT_EQ(raise(SIGPWR), 0);
    EXPECT_TRUE(WaitFor([&] { return calls == 1; }));
}

TEST(PowerSignalForwarder, SignalFromAnotherThreadIsForwarded) {
    std::atomic<int> calls{0};
    PowerSignalForwarder forwarder;
    ASSERT_TRUE(forwarder.Start([&] { ++calls; }));
    std::thread([] { kill(getpid(), SIGPWR); }).join();
    EXPECT_TRUE(WaitFor([&] { return calls == 1; }));
}

// The signals that end the program reach their own receiver, one call per
// delivery, never the power receiver; after Stop their earlier handling is
// back.
TEST(PowerSignalForwarder, EndSignalsReachTheEndReceiver) {
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(strsignal(signal));
        struct sigaction before = {};
        ASSERT_EQ(sigaction(signal, nullptr, &before), 0);
        std::atomic<int> power{0};
        std::atomic<int> ends{0};
        PowerSignalForwarder forwarder;
        ASSERT_TRUE(forwarder.Start([&] { ++power; }, [&] { ++ends; }));
        for (int i = 1; i <= 2; ++i) {
            ASSERT_EQ(raise(signal), 0);
            ASSERT_TRUE(WaitFor([&] { return ends == i; }));
        }
        forwarder.Stop();
        EXPECT_EQ(power, 0);
        struct sigaction after = {};
        ASSERT_EQ(sigaction(signal, nullptr, &after), 0);
        EXPECT_EQ(after.sa_handler, before.sa_handler);
    }
}

class PowerSignalTest : public AppTest {
  protected:
    void TearDown() override {
        if (app) app->StopPowerSignalForwarding();
        AppTest::TearDown();
    }
};

TEST_F(PowerSignalTest, SignalWhileConnectedEndsTheConnectionWithoutABox) {
    OpenMainWindow();
    MakeReady();
    SetConnectionState(2);
    ASSERT_TRUE(app->StartPowerSignalForwarding());
    AppEventRecorder recorder;
    EXPECT_CALL(library, Disconnect()).Times(2).WillRepeatedly(Return(KtSuccess));
    for (int i = 1; i <= 2; ++i) {
        ASSERT_EQ(raise(SIGPWR), 0);
        ASSERT_TRUE(WaitFor([&] {
            Pump();
            return static_cast<int>(recorder.seen.size()) == i;
        }));
    }
    Pump();
    EXPECT_EQ(recorder.Types(), (std::vector<wxEventType>{EVT_STANDBY, EVT_STANDBY}));
    EXPECT_TRUE(boxes.empty());
}

// SIGTERM (and its kin) shuts the library down, which ends the connection,
// and ends the main loop; nothing asks first.
TEST_F(PowerSignalTest, EndSignalShutsTheLibraryDownWithoutAsking) {
    OpenMainWindow();
    MakeReady();
    SetConnectionState(2);
    ASSERT_TRUE(app->StartPowerSignalForwarding());
    std::atomic<bool> shutDown{false};
    EXPECT_CALL(library, IsInitialized()).WillRepeatedly(Return(1));
    EXPECT_CALL(library, Uninitialize()).WillOnce([&] {
        shutDown = true;
        return KtSuccess;
    });
    ASSERT_EQ(raise(SIGTERM), 0);
    ASSERT_TRUE(WaitFor([&] {
        Pump();
        return shutDown.load();
    }));
    EXPECT_TRUE(boxes.empty());
    testing::Mock::VerifyAndClearExpectations(&library);
}

// A dialog that waits for an answer (the list of APN suggestions) does not
// keep the program running after an end signal: it ends as if cancelled
// once the library is shut down.
TEST_F(PowerSignalTest, EndSignalEndsAnOpenDialog) {
    OpenMainWindow();
    MakeReady();
    ASSERT_TRUE(app->StartPowerSignalForwarding());
    std::atomic<bool> shutDown{false};
    EXPECT_CALL(library, IsInitialized()).WillRepeatedly(Return(1));
    EXPECT_CALL(library, Uninitialize()).WillOnce([&] {
        shutDown = true;
        return KtSuccess;
    });
    wxDialog dialog(frame, wxID_ANY, "Waiting");
    // Sent once the dialog's own loop runs.
    dialog.CallAfter([] { raise(SIGTERM); });
    // A dialog the end leaves open is ended from here, so the case fails
    // rather than hangs.
    std::atomic<bool> returned{false};
    std::thread watchdog([&] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (!returned && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (!returned) dialog.CallAfter([&dialog] { dialog.EndModal(wxID_ABORT); });
    });
    const int answer = dialog.ShowModal();
    returned = true;
    watchdog.join();
    EXPECT_EQ(answer, wxID_CANCEL);
    EXPECT_TRUE(shutDown.load());
    EXPECT_TRUE(boxes.empty());
    testing::Mock::VerifyAndClearExpectations(&library);
}

TEST_F(PowerSignalTest, SignalWhileDisconnectedDoesNothing) {
    OpenMainWindow();
    MakeReady();
    ASSERT_TRUE(app->StartPowerSignalForwarding());
    AppEventRecorder recorder;
    EXPECT_CALL(library, Disconnect()).Times(0);
    ASSERT_EQ(raise(SIGPWR), 0);
    ASSERT_TRUE(WaitFor([&] {
        Pump();
        return !recorder.seen.empty();
    }));
    EXPECT_EQ(recorder.Types(), std::vector<wxEventType>{EVT_STANDBY});
}

}  // namespace
