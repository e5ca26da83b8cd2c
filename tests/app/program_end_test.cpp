// SPDX-License-Identifier: GPL-2.0-or-later
// The end routine: every request runs on the one end thread, in the order
// asked, and no caller waits longer than its bound.
#include "app/program_end.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Each thread is joined before the next starts, so 0, 1, 2 is the order asked; the order is read
// right after, so Run returns only once its step has run, and all three steps share one thread
// that is not the test's.
TEST(ProgramEnd, RequestsFromAnyThreadRunOnOneThreadInOrder) {
    std::mutex lock;
    std::vector<std::thread::id> threads;
    std::vector<int> order;
    for (int i = 0; i < 3; ++i) {
        std::thread([&, i] {
            ProgramEnd::Run([&, i] {
                std::lock_guard<std::mutex> guard(lock);
                threads.push_back(std::this_thread::get_id());
                order.push_back(i);
            });
        }).join();
    }
    ASSERT_EQ(order, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(threads[0], threads[1]);
    EXPECT_EQ(threads[1], threads[2]);
    EXPECT_NE(threads[0], std::this_thread::get_id());
}

// With a 100 ms bound Run returns false while the step still loops; the step queued by Request
// stays unrun until release ends the first, and an empty Run returning true shows the queue has
// drained past it.
TEST(ProgramEnd, AHangingStepDoesNotHoldTheCallerPastItsBound) {
    std::atomic<bool> release{false};
    std::atomic<bool> later{false};
    EXPECT_FALSE(ProgramEnd::Run(
        [&] {
            while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        },
        std::chrono::milliseconds(100)));
    ProgramEnd::Request([&] { later = true; });
    EXPECT_FALSE(later.load()) << "a later step ran before the hanging one ended";
    release = true;
    EXPECT_TRUE(ProgramEnd::Run([] {}));
    EXPECT_TRUE(later.load());
}

}  // namespace
