// SPDX-License-Identifier: GPL-2.0-or-later
// The suspend watch against a logind stand-in on a private system bus: the
// step before sleep runs to its end before the inhibitor is closed, a new
// inhibitor is taken after wake-up, and a PrepareForSleep from anyone but
// the owner of logind's name is ignored.
#include "kite/frame/sleep_watch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "support/log_capture.h"
#include "support/logind_stand_in.h"
#include "support/private_system_bus.h"

namespace {

using namespace std::chrono_literals;

class SleepWatch : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/kite-sleep-XXXXXX";
        scratch_ = mkdtemp(pattern);
        bus_ = std::make_unique<PrivateSystemBus>(scratch_ + "/bus");
        std::string error;
        ASSERT_TRUE(bus_->StartInScratch(&error)) << error;
    }
    void TearDown() override {
        watch_.Stop();
        logind_.reset();
        bus_.reset();
        unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
        std::system(("rm -rf '" + scratch_ + "'").c_str());
    }
    void StartLogind() {
        logind_ = std::make_unique<LogindStandIn>();
        std::string error;
        ASSERT_TRUE(logind_->Start(&error)) << error;
    }

    std::string scratch_;
    std::unique_ptr<PrivateSystemBus> bus_;
    std::unique_ptr<LogindStandIn> logind_;
    KtSleepWatch watch_;
};

TEST_F(SleepWatch, StepEndsBeforeTheInhibitorClosesAndANewOneFollowsWakeUp) {
    StartLogind();
    std::atomic<int> stage{0};  // 0 awake, 1 step running, 2 step done
    std::atomic<int> wakeUps{0};
    logind_->SetProbe([&] { return std::to_string(stage.load()); });
    ASSERT_TRUE(watch_.Start(
        "test",
        [&] {
            stage = 1;
            // A step that takes a while, as ending a connection does.
            std::this_thread::sleep_for(100ms);
            stage = 2;
        },
        [&] { ++wakeUps; }));
    ASSERT_TRUE(logind_->WaitForTaken(1, 5s));
    EXPECT_EQ(logind_->Requests(), std::vector<std::string>({"sleep delay"}));

    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        logind_->EmitPrepareForSleep(true);
        ASSERT_TRUE(logind_->WaitForClosed(round, 5s));
        EXPECT_EQ(logind_->ProbesAtClose().back(), "2");
        EXPECT_EQ(logind_->Open(), 0);
        stage = 0;
        logind_->EmitPrepareForSleep(false);
        ASSERT_TRUE(logind_->WaitForTaken(round + 1, 5s));
        EXPECT_EQ(wakeUps.load(), round);
    }
    watch_.Stop();
    ASSERT_TRUE(logind_->WaitForClosed(3, 5s));
}

TEST_F(SleepWatch, SignalFromAnotherSenderIsIgnored) {
    StartLogind();
    LogCapture log;
    std::atomic<int> steps{0};
    ASSERT_TRUE(watch_.Start(
        "test", [&] { ++steps; }, nullptr));
    ASSERT_TRUE(logind_->WaitForTaken(1, 5s));
    logind_->EmitSpoofedPrepareForSleep(true);
    ASSERT_TRUE(log.WaitFor("Sleep: ignoring PrepareForSleep from", 5000ms));
    EXPECT_EQ(steps.load(), 0);
    EXPECT_EQ(logind_->Open(), 1);
}

// A logind that does not answer holds up neither the start nor the stop:
// the watch has started while its Inhibit call is still unanswered, and
// holds the inhibitor once the answer comes.
TEST_F(SleepWatch, StartAndStopDoNotWaitForLogindsAnswer) {
    StartLogind();
    logind_->HoldAnswers();
    ASSERT_TRUE(watch_.Start(
        "test", [] {}, [] {}));
    ASSERT_TRUE(logind_->WaitForAsked(1, 5s));
    EXPECT_EQ(logind_->Taken(), 0);
    EXPECT_FALSE(watch_.Holding());
    logind_->AnswerHeldCalls();
    ASSERT_TRUE(logind_->WaitForTaken(1, 5s));
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (!watch_.Holding() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_TRUE(watch_.Holding());

    // Stopped while a new call waits for its answer.
    logind_->HoldAnswers();
    logind_->EmitPrepareForSleep(true);
    ASSERT_TRUE(logind_->WaitForClosed(1, 5s));
    logind_->EmitPrepareForSleep(false);
    ASSERT_TRUE(logind_->WaitForAsked(2, 5s));
    watch_.Stop();
    EXPECT_FALSE(watch_.Holding());
}

TEST_F(SleepWatch, WithoutLogindNothingIsWatched) {
    LogCapture log;
    EXPECT_FALSE(watch_.Start(
        "test", [] {}, [] {}));
    EXPECT_TRUE(log.Contains("Sleep: not watching for suspend:"));
    EXPECT_FALSE(watch_.Holding());
}

}  // namespace
