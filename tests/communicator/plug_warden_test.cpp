// SPDX-License-Identifier: GPL-2.0-or-later
// Card detection against driver files written under a private KITE_ROOT,
// with the real monitor thread.
#include "kite/communicator/plug_warden.h"

#include <gtest/gtest.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "fake_driver.h"
#include "kite/communicator/device_watch.h"
#include "recorders.h"
#include "support/test_seam.h"

namespace {

using namespace std::chrono_literals;

// Short scan pauses keep the tests fast; one test keeps the real cycle.
constexpr unsigned kTestPauseMs = 10;
// Long enough for several test scans, short enough for a quick suite.
constexpr auto kSeveralScans = 150ms;
constexpr auto kPatience = 5s;

class PlugWarden : public ::testing::Test {
  protected:
    void SetUp() override {
        ChangeTestTimings([](KtLibraryTimings& t) { t.scanPauseMs = kTestPauseMs; });
        ListenerRecorder::Instance().Clear();
    }
    void TearDown() override {
        PwStop();
        ChangeTestTimings(
            [](KtLibraryTimings& t) { t.scanPauseMs = KtLibraryTimings().scanPauseMs; });
    }

    // Starts the monitor and registers the recording listener.
    void StartListening() {
        ASSERT_EQ(PwStart(), 0);
        ASSERT_EQ(PwRegisterListener(&ListenerRecorder::Listener), 0);
    }

    static int Reason(size_t i) { return ListenerRecorder::Instance().Calls().at(i).reason; }
    static size_t CallCount() { return ListenerRecorder::Instance().Calls().size(); }
    static bool WaitForCalls(size_t n) {
        return ListenerRecorder::Instance().WaitForCalls(n, kPatience);
    }

    static PwCardInfo EmptyRequest() {
        PwCardInfo record;
        PwEmptyRecord(record);
        return record;
    }

    FakeDriverRoot driver_;
};

TEST_F(PlugWarden, RefusesWhileStopped) {
    PwCardInfo record = EmptyRequest();
    EXPECT_EQ(PwGetCardInfo(&record), PwErrorNotStarted);
    EXPECT_EQ(PwGetCardInfo(nullptr), PwErrorNotStarted);
    record.size = 12;
    EXPECT_EQ(PwGetCardInfo(&record), PwErrorNotStarted);
    EXPECT_EQ(PwRegisterListener(&ListenerRecorder::Listener), PwErrorNotStarted);
    EXPECT_EQ(PwUnregisterListener(), PwErrorNotStarted);
    EXPECT_EQ(PwStop(), 0);
    EXPECT_EQ(CallCount(), 0u);
}

TEST_F(PlugWarden, RecordStatusNumbers) {
    ASSERT_EQ(PwStart(), 0);
    EXPECT_EQ(PwStart(), 0);  // already started
    PwCardInfo record;
    std::memset(&record, 0x5A, sizeof record);
    record.size = 2647;
    PwCardInfo before = record;
    EXPECT_EQ(PwGetCardInfo(&record), PwErrorRecordSize);
    EXPECT_EQ(std::memcmp(&record, &before, sizeof record), 0);
    EXPECT_EQ(PwGetCardInfo(nullptr), PwErrorRecordSize);

    record.size = kPwCardInfoSize;
    before = record;
    EXPECT_EQ(PwGetCardInfo(&record), PwErrorNoCard);
    EXPECT_EQ(std::memcmp(&record, &before, sizeof record), 0);
}

TEST_F(PlugWarden, ListenerIsCalledAtRegistrationOnTheCallingThread) {
    StartListening();
    ASSERT_EQ(CallCount(), 1u);
    EXPECT_EQ(Reason(0), PwEventReasonListenerRegistered);
    EXPECT_TRUE(pthread_equal(ListenerRecorder::Instance().Calls()[0].thread, pthread_self()));
}

TEST_F(PlugWarden, PlugAndUnplugAreReportedOnceEach) {
    StartListening();
    driver_.PlugStandardCard();
    ASSERT_TRUE(WaitForCalls(2));
    EXPECT_EQ(Reason(1), PwEventReasonCardEvent);
    EXPECT_FALSE(pthread_equal(ListenerRecorder::Instance().Calls()[1].thread, pthread_self()));

    PwCardInfo record = EmptyRequest();
    ASSERT_EQ(PwGetCardInfo(&record), 0);
    EXPECT_EQ(record.cardState, PwCardStatePresent);
    EXPECT_EQ(record.capabilityFlags, 0x06E3u);
    EXPECT_STREQ(record.ports[PwPortApplication], "/dev/ttyHS0");

    // The same files on later scans: nothing new.
    std::this_thread::sleep_for(kSeveralScans);
    EXPECT_EQ(CallCount(), 2u);

    driver_.UnplugStandardCard();
    ASSERT_TRUE(WaitForCalls(3));
    EXPECT_EQ(Reason(2), PwEventReasonCardEvent);
    record = EmptyRequest();
    EXPECT_EQ(PwGetCardInfo(&record), PwErrorNoCard);
    std::this_thread::sleep_for(kSeveralScans);
    EXPECT_EQ(CallCount(), 3u);
}

TEST_F(PlugWarden, PortsMovingOnAPresentCardAreNotReported) {
    StartListening();
    driver_.PlugStandardCard();
    ASSERT_TRUE(WaitForCalls(2));
    driver_.CreateNode(1);
    driver_.Publish("ttyHS1", "Modem");
    driver_.Withdraw("ttyHS2");
    std::this_thread::sleep_for(kSeveralScans);
    EXPECT_EQ(CallCount(), 2u);
    PwCardInfo record = EmptyRequest();
    ASSERT_EQ(PwGetCardInfo(&record), 0);
    EXPECT_STREQ(record.ports[PwPortModem], "/dev/ttyHS2");
}

TEST_F(PlugWarden, InconsistentDriverFreezesPresence) {
    LogCapture log;
    StartListening();
    driver_.PlugStandardCard();
    ASSERT_TRUE(WaitForCalls(2));

    // A published port whose node is missing: every scan is skipped, so
    // the card that left meanwhile is still reported present.
    driver_.Publish("ttyHS3", "Diagnostics");
    driver_.UnplugStandardCard();
    std::this_thread::sleep_for(kSeveralScans);
    EXPECT_EQ(CallCount(), 2u);
    EXPECT_GE(log.Count("Pw: Driver is in inconsistent state, skipping card detection"), 2);
    PwCardInfo record = EmptyRequest();
    EXPECT_EQ(PwGetCardInfo(&record), 0);

    driver_.Withdraw("ttyHS3");
    ASSERT_TRUE(WaitForCalls(3));
    EXPECT_EQ(Reason(2), PwEventReasonCardEvent);
    record = EmptyRequest();
    EXPECT_EQ(PwGetCardInfo(&record), PwErrorNoCard);
}

TEST_F(PlugWarden, ForgottenCardIsReportedAgain) {
    StartListening();
    driver_.PlugStandardCard();
    ASSERT_TRUE(WaitForCalls(2));

    ASSERT_EQ(PwForgetCard(), 0);
    PwCardInfo record = EmptyRequest();
    EXPECT_EQ(PwGetCardInfo(&record), PwErrorNoCard);
    ASSERT_TRUE(WaitForCalls(3));
    EXPECT_EQ(Reason(2), PwEventReasonCardEvent);
    record = EmptyRequest();
    EXPECT_EQ(PwGetCardInfo(&record), 0);
    std::this_thread::sleep_for(kSeveralScans);
    EXPECT_EQ(CallCount(), 3u);
}

TEST_F(PlugWarden, UnregisteredListenerHearsNothing) {
    StartListening();
    ASSERT_EQ(PwUnregisterListener(), 0);
    driver_.PlugStandardCard();
    std::this_thread::sleep_for(kSeveralScans);
    EXPECT_EQ(CallCount(), 1u);
    PwCardInfo record = EmptyRequest();
    EXPECT_EQ(PwGetCardInfo(&record), 0);  // detection itself goes on
}

TEST_F(PlugWarden, StopEmptiesTheRecordAndStartsAgain) {
    driver_.PlugStandardCard();
    for (int round = 0; round < 5; ++round) {
        ASSERT_EQ(PwStart(), 0);
        // A fresh start knows no card until its first scan.
        PwCardInfo record = EmptyRequest();
        int status = PwGetCardInfo(&record);
        for (int i = 0; i < 500 && status == PwErrorNoCard; ++i) {
            std::this_thread::sleep_for(10ms);
            record = EmptyRequest();
            status = PwGetCardInfo(&record);
        }
        ASSERT_EQ(status, 0) << "round " << round;
        EXPECT_STREQ(record.ports[PwPortApplication], "/dev/ttyHS0");
        ASSERT_EQ(PwStop(), 0);
        record = EmptyRequest();
        EXPECT_EQ(PwGetCardInfo(&record), PwErrorNotStarted);
    }
}

TEST_F(PlugWarden, StopRightAfterStartEndsTheMonitor) {
    LogCapture log;
    for (int round = 0; round < 5; ++round) {
        ASSERT_EQ(PwStart(), 0);
        ASSERT_EQ(PwStop(), 0);
    }
    EXPECT_EQ(log.Count("did not stop"), 0);
    // Every monitor started has ended.
    for (int i = 0; i < 100 && log.Count("Pw: Device monitor thread has stopped") < 5; ++i) {
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_EQ(log.Count("Pw: Device monitor thread has stopped"), 5);
}

// The real cycle of two 500 ms pauses per scan, for changes no card node
// announces: two scans are never closer than the two pauses.
TEST_F(PlugWarden, RealCycleScansAtMostOncePerTwoPauses) {
    ChangeTestTimings([](KtLibraryTimings& t) { t.scanPauseMs = KtLibraryTimings().scanPauseMs; });
    // The nodes are there before the monitor starts: only the role files
    // come and go, which nothing announces.
    driver_.CreateNode(0);
    driver_.CreateNode(2);
    StartListening();
    driver_.Publish("ttyHS0", "Application");
    driver_.Publish("ttyHS2", "Modem");
    driver_.Publish("vyn0", "Network");
    ASSERT_TRUE(ListenerRecorder::Instance().WaitForCalls(2, 3s));
    driver_.Withdraw("ttyHS0");
    ASSERT_TRUE(ListenerRecorder::Instance().WaitForCalls(3, 3s));
    const auto calls = ListenerRecorder::Instance().Calls();
    const auto apart = calls[2].at - calls[1].at;
    std::printf("scan path: arrival and departure seen %.0f ms apart\n",
                std::chrono::duration<double, std::milli>(apart).count());
    EXPECT_GE(apart, 1000ms);
    EXPECT_LT(apart, 2100ms);
}

// A card node appearing or going starts a scan at once: with a pause far
// longer than the test's patience, only the watch can find the card.
TEST_F(PlugWarden, CardNodeChangeScansAtOnce) {
    ChangeTestTimings([](KtLibraryTimings& t) { t.scanPauseMs = 60000; });
    LogCapture log;
    StartListening();
    ASSERT_TRUE(log.WaitFor("Pw: Watching /dev for the card's nodes", kPatience));
    // The first plug may still meet the monitor's first scan; everything
    // after it can only be seen through the watch.
    driver_.PlugStandardCard();  // nodes first, role files after
    ASSERT_TRUE(WaitForCalls(2));
    driver_.UnplugStandardCard();  // role files first, nodes after
    ASSERT_TRUE(WaitForCalls(3));
    PwCardInfo record = EmptyRequest();
    EXPECT_EQ(PwGetCardInfo(&record), PwErrorNoCard);
    const auto plugged = std::chrono::steady_clock::now();
    driver_.PlugStandardCard();
    ASSERT_TRUE(WaitForCalls(4));
    const auto found = ListenerRecorder::Instance().Calls()[3].at - plugged;
    std::printf("watch path: card found %.1f ms after its files appeared\n",
                std::chrono::duration<double, std::milli>(found).count());
    EXPECT_GE(log.Count("Pw: Card node changed in /dev, scanning at once"), 2);
    record = EmptyRequest();
    EXPECT_EQ(PwGetCardInfo(&record), 0);
}

TEST(DeviceWatchNames, OnlyTheCardsSerialNodes) {
    EXPECT_TRUE(IsCardNodeName("ttyHS0"));
    EXPECT_TRUE(IsCardNodeName("ttyHS12"));
    for (const char* name : {"ttyHS", "ttyHSx", "ttyHS0.tmp", "ttyUSB0", "xttyHS0", ""}) {
        EXPECT_FALSE(IsCardNodeName(name)) << name;
    }
}

// A quiet wait with a wake descriptor sleeps once: each extra return to the
// thread is a wake-up the idle library pays for.
TEST(DeviceWatchWait, AQuietWaitWithAWakeDescriptorSleepsOnce) {
    FakeDriverRoot driver;
    DeviceWatch watch;
    ASSERT_TRUE(watch.Watching());
    const int wake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    ASSERT_GE(wake, 0);
    const std::atomic<int> stop{0};
    rusage before{};
    rusage after{};
    ASSERT_EQ(getrusage(RUSAGE_THREAD, &before), 0);
    EXPECT_FALSE(watch.WaitForNodeChange(650, stop, wake));
    ASSERT_EQ(getrusage(RUSAGE_THREAD, &after), 0);
    // One sleep; a second voluntary switch is allowed for the system's own.
    EXPECT_LE(after.ru_nvcsw - before.ru_nvcsw, 2);
    close(wake);
}

}  // namespace
