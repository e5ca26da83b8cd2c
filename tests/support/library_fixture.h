// SPDX-License-Identifier: GPL-2.0-or-later
// A test fixture: the library initialised against a simulated card.
//
//   class MyTest : public LibraryWithCard {};
//   TEST_F(MyTest, Something) {
//       ASSERT_TRUE(PlugAndWaitFound());        // card plugged, device Found
//       ASSERT_TRUE(PlugAndInitialize());       // ... and set up: Initialized
//       ...
//   }
//
// Card detection scans every 20 ms and the Communicator idles 50 ms at a
// time, so plugging and notifications are quick; every test that needs the
// real timings sets them back itself.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "sim/lib/card_simulator.h"

// The notifications the application callbacks received, in order.
struct RecordedEvent {
    int event;
    long data;
};
struct RecordedError {
    int kind;
    int code;
    int extra;
};

class NotificationLog {
  public:
    static NotificationLog& Instance();
    void Clear();
    std::vector<RecordedEvent> Events() const;
    std::vector<RecordedError> Errors() const;
    // The event numbers only.
    std::vector<int> EventNumbers() const;
    // Waits until count events have arrived (from the start of the log).
    bool WaitForEvents(size_t count, std::chrono::milliseconds timeout) const;
    bool WaitForErrors(size_t count, std::chrono::milliseconds timeout) const;

    // The callbacks to hand to KtInitialize / KtSetCallbacks.
    static void OnEvent(int event, int* data);
    static void OnError(int kind, int code, int extra);
};

// The command lines the card received since its last ClearTranscript, in
// order, without the cell-type queries the library sends on its own
// schedule (they may fall between any two commands of a test).
std::vector<std::string> CommandsBesidesPolls(const cardsim::CardSimulator& sim);

class LibraryWithCard : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Plugs the card and waits until the device is Found.
    bool PlugAndWaitFound(const cardsim::PlugOptions& options = cardsim::PlugOptions());
    // Plugs the card, waits until Found and runs the set-up as the
    // application does (KtInitDevice(1, 0)); true when it succeeded.
    bool PlugAndInitialize(const cardsim::PlugOptions& options = cardsim::PlugOptions());
    // Polls KtGetDeviceState until it reports state.
    static bool WaitForDeviceState(
        int state, std::chrono::milliseconds timeout = std::chrono::milliseconds(10000));
    // Polls a condition every 5 ms.
    template <typename Condition>
    static bool WaitUntil(Condition condition, std::chrono::milliseconds timeout) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!condition()) {
            if (std::chrono::steady_clock::now() >= deadline) return false;
            SleepMs(5);
        }
        return true;
    }
    static void SleepMs(int ms);
    // The event number of DeliverPendingNotifications' marker.
    static constexpr int kDeliveryMarker = 99;
    // Waits until every notification the library posted so far has been
    // delivered: a marker (kDeliveryMarker, left in the log) goes through the
    // Communicator's queue twice, the second time behind what the work
    // queued before the first may have posted. False when it did not arrive.
    bool DeliverPendingNotifications();
    // Number of threads of this process (from /proc/self/task).
    static int ThreadCount();
    // Number of open descriptors of this process (from /proc/self/fd).
    static int DescriptorCount();

    cardsim::CardSimulator sim;
    NotificationLog& notifications = NotificationLog::Instance();
};
