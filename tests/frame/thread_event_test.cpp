// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <new>
#include <thread>

#include "kite/frame/clock.h"
#include "kite/frame/event.h"
#include "kite/frame/result.h"
#include "kite/frame/thread.h"
#include "support/log_capture.h"

TEST(Event, WaitOutcomesByResetKind) {
    Event autoReset;
    ASSERT_EQ(autoReset.Create(0, 0), 0);
    // An unsignalled wait with a zero timeout returns 110 at once instead of blocking.
    EXPECT_EQ(autoReset.Wait(0), 110);
    autoReset.Set();
    EXPECT_EQ(autoReset.Wait(0), 0);
    // This second wait fails because the first successful wait consumed the signal.
    EXPECT_EQ(autoReset.Wait(0), 110) << "auto-reset clears the state";

    Event manual;
    // This event is created signalled and manual-reset, as the two successful waits that follow
    // show.
    ASSERT_EQ(manual.Create(1, 1), 0);
    EXPECT_EQ(manual.Wait(0), 0);
    EXPECT_EQ(manual.Wait(0), 0) << "manual-reset keeps the state";
    manual.Reset();
    EXPECT_EQ(manual.Wait(0), 110);
}

TEST(Event, ResetWakesAWaiterWithZero) {
    Event event;
    ASSERT_EQ(event.Create(0, 0), 0);
    std::atomic<int> result{-99};
    // The 5000 ms limit only bounds the test; Reset is expected to end the wait early with 0.
    std::thread waiter([&] { result = event.Wait(5000); });
    // The pause gives the waiter time to block before Reset is called.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    event.Reset();
    waiter.join();
    EXPECT_EQ(result.load(), 0);
}

TEST(Event, WaitOnUncreatedEventFails) {
    Event event;
    // An Event that was never passed to Create reports -1 and sets errno to EINVAL.
    EXPECT_EQ(event.Wait(0), -1);
    EXPECT_EQ(errno, EINVAL);
}

TEST(Clock, DeadlineCarriesNanoseconds) {
    const timespec now{100, 600000000L};
    // 600000000 ns plus the 500000000 ns from 1500 ms passes a whole second, so the result is 100
    // + 1 + 1 = 102 s with 100000000 ns left over.
    const timespec deadline = KtDeadlineAfter(now, 1500);
    EXPECT_EQ(deadline.tv_sec, 102);
    EXPECT_EQ(deadline.tv_nsec, 100000000L);
}

TEST(Clock, SleepRequestSplitsSecondsAndNanoseconds) {
    // 2500 ms splits into 2 s and 500 ms, that is 500000000 ns; 999 ms stays under one second.
    EXPECT_EQ(KtSleepRequest(2500).tv_sec, 2);
    EXPECT_EQ(KtSleepRequest(2500).tv_nsec, 500000000L);
    EXPECT_EQ(KtSleepRequest(999).tv_sec, 0);
    EXPECT_EQ(KtSleepRequest(999).tv_nsec, 999000000L);
}

namespace {

class CooperativeThread : public Thread {
  public:
    // Stopping in the destructor keeps a failed assertion from leaving the loop running.
    ~CooperativeThread() override { Stop(); }
    void Loop() override {
        while (!stop_) KtSleep(5);
        // These flags are set before Start, so the loop ends by throwing instead of returning.
        if (throwOnExit_) KtThrow(KtErrorFail);
        if (exhaustOnExit_) throw std::bad_alloc();
    }
    int SignalStop() override {
        stop_ = true;
        return 1;
    }
    std::atomic<bool> stop_{false};
    bool throwOnExit_ = false;
    bool exhaustOnExit_ = false;
};

// A worker that ignores the stop request: only cancellation ends it.
class StubbornThread : public Thread {
  public:
    void Loop() override {
        for (;;) KtSleep(10);
    }
    int SignalStop() override { return 1; }
};

}  // namespace

TEST(Thread, StartStopAndRestart) {
    LogCapture capture;
    CooperativeThread worker;
    EXPECT_EQ(worker.IsRunning(), 0);
    worker.Start();
    EXPECT_EQ(worker.IsRunning(), 1);
    worker.Stop();
    EXPECT_EQ(worker.IsRunning(), 0);
    EXPECT_TRUE(capture.Contains("'s loop is returning"));
    capture.Clear();
    // A second Stop on a thread that is already stopped must not log anything.
    worker.Stop();
    EXPECT_TRUE(capture.Lines().empty()) << "stopping a stopped thread logs nothing";
    // stop_ must be cleared before the restart, or the new loop would end at once.
    worker.stop_ = false;
    worker.throwOnExit_ = true;
    worker.Start();
    worker.Stop();
    // KtErrorFail is reported in the log as 0x80004005.
    EXPECT_TRUE(capture.Contains("threw the exception 0x80004005, quitting..."));

    // Memory running out ends the loop with the out-of-memory code, not the
    // program.
    worker.stop_ = false;
    worker.throwOnExit_ = false;
    worker.exhaustOnExit_ = true;
    worker.Start();
    worker.Stop();
    // The std::bad_alloc is turned into the code 0x8007000e and the thread ends without taking the
    // program down.
    EXPECT_TRUE(capture.Contains("threw the exception 0x8007000e, quitting..."));
    EXPECT_EQ(worker.IsRunning(), 0);
}

TEST(Thread, StubbornLoopIsCancelledAfterTheGracePeriod) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer misreads the stack of a cancelled thread and then hangs "
                    "in its exit-time leak check";
#elif defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "ThreadSanitizer cannot follow asynchronous cancellation: the cancelled "
                    "thread's last steps look like races with everything after it";
#endif
    LogCapture capture;
    StubbornThread worker;
    worker.Start();
    const auto start = std::chrono::steady_clock::now();
    // SignalStop does nothing here, so Stop waits out its grace period of at least 9 seconds and
    // then cancels the thread.
    worker.Stop();
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(worker.IsRunning(), 0);
    EXPECT_GE(waited, std::chrono::milliseconds(9000));
    EXPECT_TRUE(capture.Contains("Thread termination timed out for thread"));
}
