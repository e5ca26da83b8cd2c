// SPDX-License-Identifier: GPL-2.0-or-later
// The device against the simulated card and driver: plug, unplug, driver
// loss, the notifications of the reset, and the library's threads.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <vector>

#include "kite/device/device.h"
#include "kite/device/device_types.h"
#include "kite/kite.h"
#include "support/library_fixture.h"
#include "support/locale_guard.h"
#include "support/log_capture.h"

namespace {

// The nine notifications of a full reset, in their order.
const std::vector<int> kResetNotifications = {2, 3, 4, 5, 6, 1, 8, 9, 0};

// True when the process is not root, that is, when root is lacking.
bool NeedsRoot() {
    return geteuid() != 0;
}

int LibraryWithCardThreads() {
    // ThreadCount is reached through a local subclass of the fixture; TestBody is defined only
    // because gtest requires it to make the type complete.
    struct Counter : LibraryWithCard {
        static int Count() { return ThreadCount(); }
        void TestBody() override {}
    };
    return Counter::Count();
}

class DeviceLifecycle : public LibraryWithCard {};

}  // namespace

TEST_F(DeviceLifecycle, RegisteringWithoutCardSendsTheFullSetAtOnce) {
    // Nine notifications arrive without a card; the pause lets any extra one arrive so the exact
    // comparison catches it.
    ASSERT_TRUE(notifications.WaitForEvents(9, std::chrono::milliseconds(1000)));
    SleepMs(100);
    EXPECT_EQ(notifications.EventNumbers(), kResetNotifications);
    int state = -1;
    ASSERT_EQ(KtGetDeviceState(&state), 0);
    EXPECT_EQ(state, GSM::NotFound);
}

TEST_F(DeviceLifecycle, PlugGivesFoundWithTheResetNotifications) {
    ASSERT_TRUE(notifications.WaitForEvents(9, std::chrono::milliseconds(1000)));
    notifications.Clear();
    ASSERT_TRUE(PlugAndWaitFound());
    // A card event is not a refresh: only what changed is notified.
    ASSERT_TRUE(notifications.WaitForEvents(1, std::chrono::milliseconds(1000)));
    SleepMs(100);
    // After a plug only notification 0 follows, not a new full set.
    EXPECT_EQ(notifications.EventNumbers(), std::vector<int>({0}));
    EXPECT_TRUE(GSM::TheDevice().IsOpen());
}

TEST_F(DeviceLifecycle, RegisteringWithCardPresentGivesTheNineAfterOpening) {
    KtUninitialize();
    sim.Plug();
    notifications.Clear();
    ASSERT_EQ(KtInitialize(nullptr, &NotificationLog::OnEvent, &NotificationLog::OnError), 0);
    // Either the listener's registration already sees the card (one full set
    // with Found) or the first scan reports it after the full set (then one
    // more notification 0).
    ASSERT_TRUE(WaitForDeviceState(GSM::Found));
    ASSERT_TRUE(
        notifications.WaitForEvents(kResetNotifications.size(), std::chrono::milliseconds(2000)));
    SleepMs(200);
    const std::vector<int> numbers = notifications.EventNumbers();
    // Nine or ten notifications: the first nine are the reset set, and the last is 0 either way,
    // as the ninth of the set or the one extra.
    ASSERT_GE(numbers.size(), kResetNotifications.size());
    ASSERT_LE(numbers.size(), kResetNotifications.size() + 1);
    EXPECT_EQ(std::vector<int>(numbers.begin(), numbers.begin() + 9), kResetNotifications);
    EXPECT_EQ(numbers.back(), 0);
}

TEST_F(DeviceLifecycle, UnplugInEitherOrderReleasesTheCard) {
    if (NeedsRoot()) GTEST_SKIP() << "needs root: the driver's hang-up uses TIOCVHANGUP";
    for (cardsim::UnplugOrder order :
         {cardsim::UnplugOrder::FilesFirst, cardsim::UnplugOrder::HangUpFirst}) {
        // Counted anew each round so that each order is checked for its own receiver thread.
        const int threadsBefore = ThreadCount();
        ASSERT_TRUE(PlugAndWaitFound());
        sim.Unplug({order, 30});
        ASSERT_TRUE(WaitForDeviceState(GSM::NotFound));
        ASSERT_TRUE(
            WaitUntil([] { return !GSM::TheDevice().IsOpen(); }, std::chrono::milliseconds(2000)));
        EXPECT_TRUE(WaitUntil([&] { return ThreadCount() == threadsBefore; },
                              std::chrono::milliseconds(2000)))
            << "the receiver thread has ended";
    }
}

TEST_F(DeviceLifecycle, DriverLossReleasesAndACardStillThereComesBack) {
    if (NeedsRoot()) GTEST_SKIP() << "needs root: the driver's hang-up uses TIOCVHANGUP";
    ASSERT_TRUE(PlugAndWaitFound());
    LogCapture log;
    ASSERT_TRUE(sim.HangUp());
    ASSERT_TRUE(log.WaitFor("Driver seems to be unavailable", std::chrono::milliseconds(2000)));
    // The files are still published: detection reports the card again.
    ASSERT_TRUE(log.WaitFor("CARD DETECTED", std::chrono::milliseconds(3000)));
    EXPECT_TRUE(WaitForDeviceState(GSM::Found));
    // The loss is reported exactly once although the card is detected again.
    EXPECT_EQ(log.Count("Driver seems to be unavailable"), 1);
}

TEST_F(DeviceLifecycle, GuardsAndGettersAnswerTheirCodes) {
    int value = 0;
    // Before a card the guard answers DeviceNotAvailable; once found but not ready,
    // DeviceNotReady.
    EXPECT_EQ(KtGetDeviceState(nullptr), KtErrorInvalidArgument);
    EXPECT_EQ(KtIsAntennaLevelSupported(&value), KtErrorDeviceNotAvailable);
    ASSERT_TRUE(PlugAndWaitFound());
    EXPECT_EQ(KtIsAntennaLevelSupported(&value), KtErrorDeviceNotReady);
    EXPECT_EQ(KtGetRemovabilityType(&value), KtErrorDeviceNotReady);
    char text[8];
    // A size of 1 leaves room only for the terminator and is refused; with size 5 the stored
    // "abcdefgh" comes back cut to 4 bytes.
    EXPECT_EQ(KtGetCallerNumber(text, 1), KtErrorInvalidArgument);
    EXPECT_EQ(KtGetCallerNumber(text, sizeof text), 0);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(KtSetClientString("abcdefgh"), 0);
    EXPECT_EQ(KtGetClientString(text, 1), KtErrorInvalidArgument);
    EXPECT_EQ(KtGetClientString(text, 5), 0);
    EXPECT_STREQ(text, "abcd");
    EXPECT_EQ(KtSetClientValue(42), 0);
    EXPECT_EQ(KtGetClientValue(&value), 0);
    EXPECT_EQ(value, 42);
}

TEST_F(DeviceLifecycle, StoredTextsAreCutBetweenCharacters) {
    LocaleGuard utf8(kUtf8Locale);
    REQUIRE_LOCALE(utf8, kUtf8Locale);
    ASSERT_TRUE(PlugAndWaitFound());
    char text[8];
    ASSERT_EQ(KtSetClientString("Gr\xC3\xBC\xC3\x9F"
                                "e"),
              0);  // "Grüße"
    // Sizes count the terminator: size 4 leaves 3 bytes, enough for "Gr" but not the next two-byte
    // character; size 6 leaves 5, still one byte short of the second one; size 8 holds all 7
    // bytes.
    const struct {
        unsigned size;
        const char* expected;
    } cases[] = {{4, "Gr"},
                 {5, "Gr\xC3\xBC"},
                 {6, "Gr\xC3\xBC"},
                 {8,
                  "Gr\xC3\xBC\xC3\x9F"
                  "e"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        ASSERT_EQ(KtGetClientString(text, c.size), 0);
        EXPECT_STREQ(text, c.expected);
    }
}

TEST_F(DeviceLifecycle, RawCommandRoundTrip) {
    char answer[64];
    EXPECT_EQ(KtSendAtCommand("AT", 1000, answer, sizeof answer), KtErrorDeviceNotAvailable);
    ASSERT_TRUE(PlugAndWaitFound());
    sim.Script("AT+CSQ", {"+CSQ: 12,99", "second"});
    ASSERT_EQ(KtSendAtCommand("AT+CSQ", 2000, answer, sizeof answer), 0);
    // Each scripted answer line is returned followed by CR LF.
    EXPECT_STREQ(answer, "+CSQ: 12,99\r\nsecond\r\n");
    EXPECT_EQ(KtSendAtCommand("AT", 1000, answer, 1), KtErrorInvalidArgument);
    sim.SetStalled(true);
    // A stalled card with a timeout of 0 gives AnswerTimeout.
    EXPECT_EQ(KtSendAtCommand("AT", 0, answer, sizeof answer), KtErrorAnswerTimeout);
}

namespace {
// Starts at 1, a value the test waits to see replaced; atomic because the callback writes it while
// the test thread reads it.
std::atomic<int> gCallbackResult{1};
// Calls back into the library from inside the notification: on a device-state event with the state
// Found it sends AT, and a result of 0 shows the nested call completed.
void CallsBackIntoTheLibrary(int event, int* data) {
    NotificationLog::OnEvent(event, data);
    int state = 0;
    if (event == EventDeviceState) {
        char answer[32];
        KtGetDeviceState(&state);
        if (state == GSM::Found)
            gCallbackResult = KtSendAtCommand("AT", 2000, answer, sizeof answer);
    }
}
}  // namespace

TEST_F(DeviceLifecycle, ACallbackMayCallPublicFunctions) {
    ASSERT_EQ(KtSetCallbacks(&CallsBackIntoTheLibrary, &NotificationLog::OnError), 0);
    gCallbackResult = 1;
    ASSERT_TRUE(PlugAndWaitFound());
    EXPECT_TRUE(
        WaitUntil([] { return gCallbackResult.load() != 1; }, std::chrono::milliseconds(3000)));
    EXPECT_EQ(gCallbackResult.load(), 0);
}

TEST(Library, InitializeAndUninitializeAgainAndAgain) {
    cardsim::CardSimulator sim;
    // The library finds the simulator's files through KITE_ROOT, set before any initialize and
    // removed at the end.
    setenv("KITE_ROOT", sim.Root().c_str(), 1);
    const int threadsBefore = LibraryWithCardThreads();
    for (int round = 0; round < 3; ++round) {
        ASSERT_EQ(KtInitialize(nullptr, nullptr, nullptr), 0);
        EXPECT_EQ(KtInitialize(nullptr, nullptr, nullptr), 0) << "a second call starts nothing";
        EXPECT_EQ(KtIsInitialized(), 1);
        EXPECT_EQ(KtUninitialize(), 0);
        EXPECT_EQ(KtIsInitialized(), 0);
    }
    // An extra uninitialize still answers 0; afterwards getters report NotInitialized and
    // IsVoiceSupported answers 0.
    EXPECT_EQ(KtUninitialize(), 0);
    int state = 0;
    EXPECT_EQ(KtGetDeviceState(&state), KtErrorNotInitialized);
    EXPECT_EQ(KtIsVoiceSupported(), 0);
    // The count taken before the first round must hold again after three rounds.
    EXPECT_EQ(LibraryWithCardThreads(), threadsBefore) << "no library thread is left running";
    unsetenv("KITE_ROOT");
}
