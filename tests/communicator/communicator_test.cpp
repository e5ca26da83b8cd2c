// SPDX-License-Identifier: GPL-2.0-or-later
// The Communicator with a recording device and the real card monitor over a
// hand-made driver tree.
#include "kite/communicator/communicator.h"

#include <gtest/gtest.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <future>
#include <thread>

#include "fake_driver.h"
#include "kite/communicator/plug_warden.h"
#include "recorders.h"
#include "recording_client.h"
#include "support/test_seam.h"

namespace {

using namespace std::chrono_literals;
using GSM::Communicator;

// Idle ticks come every 10 ms in these tests. RealIdleSecond alone goes back to the default wait.
constexpr int kTestIdleWaitMs = 10;
constexpr auto kPatience = 5s;

// Polls a condition until it holds or the patience runs out.
template <typename Condition>
bool WaitUntil(Condition condition) {
    // The condition is checked once more after the deadline passes before the loop gives up.
    // Polling every millisecond keeps the added delay small.
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// Each test gets a fake driver tree, a recording client and a Communicator that is not yet
// started. Tests call Start themselves, some after setting client fields that must be in place
// before the worker runs.
class CommunicatorTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Journal::Instance().Clear();
        ChangeTestTimings([](KtLibraryTimings& t) { t.communicatorIdleWaitMs = kTestIdleWaitMs; });
        ChangeTestTimings([](KtLibraryTimings& t) { t.scanPauseMs = 10; });
        communicator_.SetClient(&client_);
    }
    // Shutdown also runs for tests that never started or already stopped, as
    // PostingWhileNotRunningIsRefused and StartsAndStopsAgainAndAgain leave the Communicator.
    void TearDown() override {
        communicator_.Shutdown();
        communicator_.SetClient(nullptr);
        ChangeTestTimings([](KtLibraryTimings& t) {
            t.communicatorIdleWaitMs = KtLibraryTimings().communicatorIdleWaitMs;
        });
        ChangeTestTimings(
            [](KtLibraryTimings& t) { t.scanPauseMs = KtLibraryTimings().scanPauseMs; });
    }

    // A failed ASSERT here returns only from Start, so the calling test goes on with its next
    // steps.
    void Start() {
        ASSERT_EQ(
            communicator_.Initialize(nullptr, &Journal::EventCallback, &Journal::ErrorCallback),
            KtSuccess);
    }
    // Posts an event and waits until it was delivered, so that everything
    // posted before it has been handled.
    void Drain(int marker = 99) {
        // This relies on messages being handled in posting order. Tests that drain twice pass
        // distinct markers, 50 and 51, so each wait finds its own entry.
        ASSERT_EQ(communicator_.PostEvent(marker, 0), KtSuccess);
        ASSERT_TRUE(
            Journal::Instance().WaitFor("event " + std::to_string(marker) + " 0", kPatience));
    }
    // Only texts starting with these words are kept, which leaves out card and tick lines.
    // Comparisons then see just the work handled for posted messages.
    static std::vector<std::string> Work() {
        return Journal::Instance().Texts(
            {"event", "error", "exit", "pdp", "psreg", "edge", "hsdpa"});
    }

    FakeDriverRoot driver_;
    RecordingClient client_;
    Communicator communicator_;
};

// Two hundred events of one kind with rising values check the order. They also check that every
// callback ran on ThreadId and never on the posting thread.
TEST_F(CommunicatorTest, EventsReachTheCallbackOnItsThreadInPostingOrder) {
    Start();
    constexpr int kEvents = 200;
    for (int i = 0; i < kEvents; ++i) ASSERT_EQ(communicator_.PostEvent(5, i), KtSuccess);
    ASSERT_TRUE(Journal::Instance().WaitFor("event 5 199", kPatience));
    const pthread_t worker = communicator_.ThreadId();
    EXPECT_FALSE(pthread_equal(worker, pthread_self()));
    int next = 0;
    for (const JournalEntry& entry : Journal::Instance().Entries()) {
        // rfind with position 0 is a prefix test, so only lines starting with "event" take part.
        if (entry.text.rfind("event", 0) != 0) continue;
        EXPECT_EQ(entry.text, "event 5 " + std::to_string(next++));
        EXPECT_TRUE(pthread_equal(entry.thread, worker));
    }
    EXPECT_EQ(next, kEvents);
}

TEST_F(CommunicatorTest, EveryMessageKindIsHandledInPostingOrder) {
    client_.deviceState = 1;  // Found
    Start();
    ASSERT_EQ(communicator_.PostEvent(0, 0), KtSuccess);
    ASSERT_EQ(communicator_.PostError(1, KtErrorConnectionLost, 0), KtSuccess);
    ASSERT_EQ(communicator_.Post(GSM::WM_NOTIFY_ERROR, 1, 0), KtSuccess);  // no pair: nothing
    ASSERT_EQ(communicator_.PostPdpContextChanged(1, 1), KtSuccess);
    ASSERT_EQ(communicator_.PostPdpContextChanged(1, 0), KtSuccess);
    ASSERT_EQ(communicator_.PostPacketSwitchedRegistration(5), KtSuccess);
    ASSERT_EQ(communicator_.PostQueryEdgeState(), KtSuccess);
    ASSERT_EQ(communicator_.PostReleaseDevice(0), KtSuccess);
    ASSERT_EQ(communicator_.PostEvent(13, 7), KtSuccess);
    Drain();
    // The raw WM_NOTIFY_ERROR leaves no line, and PostReleaseDevice(0) shows up as "exit 1". The
    // drain marker comes last, so everything posted before it was handled.
    const std::vector<std::string> expected = {
        "event 0 0", "error 1 " + std::to_string(KtErrorConnectionLost) + " 0",
        "pdp 1 1",   "pdp 1 0",
        "psreg 5",   "edge",
        "exit 1",    "event 13 7",
        "event 99 0"};
    EXPECT_EQ(Work(), expected);
    const pthread_t worker = communicator_.ThreadId();
    for (const JournalEntry& entry : Journal::Instance().Entries()) {
        if (entry.text.rfind("card", 0) == 0) continue;  // the listener's own thread
        EXPECT_TRUE(pthread_equal(entry.thread, worker)) << entry.text;
    }
}

// Each row pairs a device state and port usability with whether the edge and HSDPA queries should
// reach the client.
struct QueryCase {
    int deviceState;
    bool portUsable;
    bool edge;
    bool hsdpa;
};

class CommunicatorQueries : public CommunicatorTest,
                            public ::testing::WithParamInterface<QueryCase> {};

TEST_P(CommunicatorQueries, RunOnlyWhenTheDeviceAndPortAllow) {
    const QueryCase& c = GetParam();
    client_.deviceState = c.deviceState;
    client_.portUsable = c.portUsable;
    Start();
    ASSERT_EQ(communicator_.PostQueryEdgeState(), KtSuccess);
    ASSERT_EQ(communicator_.Post(GSM::WM_QUERY_HSDPA_STATE, 0, 0), KtSuccess);
    Drain();
    EXPECT_EQ(Journal::Instance().Count("edge"), c.edge ? 1 : 0);
    EXPECT_EQ(Journal::Instance().Count("hsdpa"), c.hsdpa ? 1 : 0);
}

// Read from the rows: edge needs state 1 or higher, HSDPA needs state 2, and neither runs without
// a usable port. For example, {1, true} gives edge only.
INSTANTIATE_TEST_SUITE_P(States, CommunicatorQueries,
                         ::testing::Values(QueryCase{0, true, false, false},
                                           QueryCase{1, true, true, false},
                                           QueryCase{2, true, true, true},
                                           QueryCase{1, false, false, false},
                                           QueryCase{2, false, false, false}));

TEST_F(CommunicatorTest, CallbackMayPostAndCallTheLibrary) {
    Start();
    // The callback of event 1 holds on until event 4 is queued, so that the
    // two events it posts are queued behind it.
    std::promise<void> fourPosted;
    std::shared_future<void> queued = fourPosted.get_future().share();
    // The hook runs inside event 1's callback on the worker thread. It checks that posting and
    // SetCallbacks both succeed there.
    Journal::Instance().SetEventHook([this, queued](int event) {
        if (event != 1) return;
        queued.wait();
        // Posted from inside the callback: queued behind what is already
        // waiting, and no lock is held that could deadlock this.
        EXPECT_EQ(communicator_.PostEvent(2, 0), KtSuccess);
        EXPECT_EQ(communicator_.PostEvent(3, 0), KtSuccess);
        EXPECT_EQ(communicator_.SetCallbacks(&Journal::EventCallback, &Journal::ErrorCallback),
                  KtSuccess);
    });
    ASSERT_EQ(communicator_.PostEvent(1, 0), KtSuccess);
    ASSERT_EQ(communicator_.PostEvent(4, 0), KtSuccess);
    // The hook waits for this before posting 2 and 3. Without the promise it could post them
    // before 4, and the order would read 1, 2, 3, 4.
    fourPosted.set_value();
    ASSERT_TRUE(Journal::Instance().WaitFor("event 3 0", kPatience));
    EXPECT_EQ(Work(),
              (std::vector<std::string>{"event 1 0", "event 4 0", "event 2 0", "event 3 0"}));
}

// Bytes in use on the heap; the sanitizers' allocators do not report them.
size_t HeapInUse() {
    // glibc's uordblks is the number of bytes handed out by malloc and not yet freed.
    return mallinfo2().uordblks;
}

// The heap comparisons are skipped under AddressSanitizer and ThreadSanitizer, whose allocators
// these counters do not see.
constexpr bool kHeapIsCounted =
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    false;
#else
    true;
#endif

// Records as the library allocates them for events 14, 15 and 16.
constexpr int kRecords = 201;
// 201 records of 4096 bytes come to 823296 bytes. The checks allow growth of only a quarter of
// that, 205824 bytes, so keeping the records fails while small allocations of the queue and
// journal fit.
constexpr size_t kRecordSize = 4096;
constexpr int kRecordEvents[] = {EventMessageReceived, EventStatusReport, EventUssdReceived};

// Each record is allocated, zeroed and posted with its address as the event value. These tests
// expect the Communicator to free it.
void PostRecords(Communicator& communicator) {
    for (int i = 0; i < kRecords; ++i) {
        // The index modulo 3 cycles through the three kinds, 67 records each.
        const int event = kRecordEvents[i % 3];
        void* record = std::malloc(kRecordSize);
        ASSERT_NE(record, nullptr);
        std::memset(record, 0, kRecordSize);
        ASSERT_EQ(communicator.PostEvent(event, reinterpret_cast<std::intptr_t>(record)),
                  KtSuccess);
    }
}

// Under AddressSanitizer the leak check at exit catches what this misses.
TEST_F(CommunicatorTest, RecordsThatReachNoCallbackAreReleased) {
    Start();
    // With no event callback the records reach no callback. The error callback stays so that a
    // marker can be seen.
    ASSERT_EQ(communicator_.SetCallbacks(nullptr, &Journal::ErrorCallback), KtSuccess);
    const size_t before = HeapInUse();
    PostRecords(communicator_);
    // The error pair is delivered after every record was handled.
    ASSERT_EQ(communicator_.PostError(1, KtErrorConnectionLost, 0), KtSuccess);
    ASSERT_TRUE(Journal::Instance().WaitFor(
        "error 1 " + std::to_string(KtErrorConnectionLost) + " 0", kPatience));
    if (kHeapIsCounted) {
        EXPECT_LT(HeapInUse(), before + kRecords * kRecordSize / 4);
    }
}

// The hook holds the worker in event 1's callback, so all 201 records are still queued when the
// stop is requested.
TEST_F(CommunicatorTest, RecordsLeftQueuedAtShutdownAreReleased) {
    Start();
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    Journal::Instance().SetEventHook([released](int event) {
        if (event == 1) released.wait();
    });
    ASSERT_EQ(communicator_.PostEvent(1, 0), KtSuccess);
    ASSERT_TRUE(Journal::Instance().WaitFor("event 1 0", kPatience));
    const size_t before = HeapInUse();
    PostRecords(communicator_);
    std::thread stopper([this] { communicator_.Shutdown(); });
    // The callback is released only once the stop request is visible. Otherwise the worker could
    // go on to the records before the stop is seen.
    ASSERT_TRUE(WaitUntil([this] { return communicator_.StopRequested(); }));
    release.set_value();
    stopper.join();
    Journal::Instance().SetEventHook(nullptr);
    // The next start drops what the stopped run left.
    Start();
    Drain();
    // No "event 14" line means the queued records were dropped on restart, not delivered.
    EXPECT_EQ(Journal::Instance().Count("event 14"), 0);
    if (kHeapIsCounted) {
        EXPECT_LT(HeapInUse(), before + kRecords * kRecordSize / 4);
    }
}

// Posting before Start and after Shutdown both return KtErrorNotInitialized. The sleep gives any
// message that did slip in time to reach the journal.
TEST_F(CommunicatorTest, PostingWhileNotRunningIsRefused) {
    EXPECT_EQ(communicator_.PostEvent(0, 0), KtErrorNotInitialized);
    EXPECT_EQ(communicator_.PostError(1, KtErrorConnectionLost, 0), KtErrorNotInitialized);
    Start();
    EXPECT_EQ(communicator_.Shutdown(), 0);
    EXPECT_EQ(communicator_.PostEvent(0, 0), KtErrorNotInitialized);
    EXPECT_EQ(communicator_.PostReleaseDevice(1), KtErrorNotInitialized);
    EXPECT_EQ(communicator_.PostError(1, KtErrorConnectionLost, 0), KtErrorNotInitialized);
    std::this_thread::sleep_for(50ms);
    EXPECT_TRUE(Work().empty());
}

// Twenty start-stop rounds run on one Communicator. Each round's own event value shows that the
// worker of that round handled it.
TEST_F(CommunicatorTest, StartsAndStopsAgainAndAgain) {
    for (int round = 0; round < 20; ++round) {
        Start();
        ASSERT_EQ(communicator_.PostEvent(round, 0), KtSuccess);
        ASSERT_TRUE(
            Journal::Instance().WaitFor("event " + std::to_string(round) + " 0", kPatience));
        ASSERT_EQ(communicator_.Shutdown(), 0);
        EXPECT_FALSE(communicator_.IsRunning());
    }
    // Each start registered the card listener, which answered at once.
    EXPECT_EQ(Journal::Instance().Count("card 1"), 20);
}

// "card 1" is written on the starting thread. Every "card 4" comes from a thread that is neither
// the test thread nor the worker. After Shutdown, PwGetCardInfo returns PwErrorNotStarted.
TEST_F(CommunicatorTest, StartRegistersTheCardListenerAndShutdownStopsDetection) {
    Start();
    // The registration answers at once, on the starting thread (the
    // Communicator's own idle tick may already be in the journal beside it).
    const std::vector<JournalEntry> entries = Journal::Instance().Entries();
    const auto registered = std::find_if(entries.begin(), entries.end(),
                                         [](const JournalEntry& e) { return e.text == "card 1"; });
    ASSERT_NE(registered, entries.end());
    EXPECT_TRUE(pthread_equal(registered->thread, pthread_self()));

    driver_.PlugStandardCard();
    ASSERT_TRUE(Journal::Instance().WaitFor("card 4", kPatience));
    for (const JournalEntry& entry : Journal::Instance().Entries()) {
        if (entry.text != "card 4") continue;
        EXPECT_FALSE(pthread_equal(entry.thread, pthread_self()));
        EXPECT_FALSE(pthread_equal(entry.thread, communicator_.ThreadId()));
    }
    PwCardInfo record;
    PwEmptyRecord(record);
    EXPECT_EQ(PwGetCardInfo(&record), 0);

    ASSERT_EQ(communicator_.Shutdown(), 0);
    EXPECT_EQ(PwGetCardInfo(&record), PwErrorNotStarted);
}

TEST_F(CommunicatorTest, DriverReleaseMakesDetectionReportTheCardAgain) {
    Start();
    driver_.PlugStandardCard();
    ASSERT_TRUE(Journal::Instance().WaitFor("card 4", kPatience));

    // The device asked for the release: the card stays known.
    ASSERT_EQ(communicator_.PostReleaseDevice(0), KtSuccess);
    ASSERT_TRUE(Journal::Instance().WaitFor("exit 1", kPatience));
    std::this_thread::sleep_for(150ms);
    // 150 ms is roughly fifteen scans at 10 ms, which is enough for a wrongly repeated report to
    // show up.
    EXPECT_EQ(Journal::Instance().Count("card 4"), 1);

    // The driver let go while the card is still there: it is reported anew.
    ASSERT_EQ(communicator_.PostReleaseDevice(1), KtSuccess);
    ASSERT_TRUE(Journal::Instance().WaitFor("exit 1", kPatience, 2));
    ASSERT_TRUE(Journal::Instance().WaitFor("card 4", kPatience, 2));
    EXPECT_EQ(Journal::Instance().Texts({"exit", "card 4"}),
              (std::vector<std::string>{"card 4", "exit 1", "exit 1", "card 4"}));
}

// The test waits past three ticks of start-up, then clears the journal and watches ten more ticks.
// With the client's default states it expects no work, no WAN poll and no log line.
TEST_F(CommunicatorTest, IdleSecondWithNothingToDoDoesNothing) {
    Start();
    // Past the start-up lines of both threads.
    ASSERT_TRUE(Journal::Instance().WaitFor("tick", kPatience, 3));
    std::this_thread::sleep_for(50ms);
    LogCapture log;
    Journal::Instance().Clear();
    ASSERT_TRUE(Journal::Instance().WaitFor("tick", kPatience, 10));
    EXPECT_TRUE(Work().empty());
    EXPECT_EQ(Journal::Instance().Count("wanpoll 1"), 0);
    EXPECT_TRUE(log.Lines().empty());
}

// With connectionState 1, idle ticks poll the WAN call. The client's state 7 comes back as "wan 1
// 7" on the worker thread.
TEST_F(CommunicatorTest, IdleSecondPollsTheWanCallWhileConnecting) {
    client_.connectionState = 1;  // Connecting
    client_.wanCallState = 7;
    Start();
    ASSERT_TRUE(Journal::Instance().WaitFor("wan 1 7", kPatience, 3));
    for (const JournalEntry& entry : Journal::Instance().Entries()) {
        if (entry.text.rfind("wan", 0) == 0) {
            EXPECT_TRUE(pthread_equal(entry.thread, communicator_.ThreadId()));
        }
    }

    LogCapture log;
    client_.wanPollFailure = KtErrorAnswerTimeout;
    const int handedOver = Journal::Instance().Count("wan 1 7");
    ASSERT_TRUE(
        log.WaitFor("Kt: Failed to get the state of the WWAN data call (0x84000002)", kPatience));
    // Leaving the connecting state ends the polling. The worker must still be running after the
    // failures.
    client_.connectionState = 0;
    std::this_thread::sleep_for(50ms);
    // A failed poll hands nothing over (one may have been under way).
    EXPECT_LE(Journal::Instance().Count("wan 1 7"), handedOver + 1);
    EXPECT_TRUE(communicator_.IsRunning());
}

// The ticks after which the HSDPA state was queried, counting ticks from 1.
std::vector<int> HsdpaTicks() {
    std::vector<int> ticks;
    int tick = 0;
    for (const std::string& text : Journal::Instance().Texts({"tick", "hsdpa"})) {
        if (text == "tick") {
            ++tick;
        } else {
            ticks.push_back(tick);
        }
    }
    return ticks;
}

TEST_F(CommunicatorTest, HsdpaIsPolledOnEveryFifthIdleSecond) {
    client_.deviceState = 2;  // Initialized
    communicator_.SetHsdpaPolling(1);
    Start();
    // Messages in between restart the wait but do not count as idle seconds.
    ASSERT_TRUE(Journal::Instance().WaitFor("tick", kPatience, 3));
    Drain(50);
    ASSERT_TRUE(Journal::Instance().WaitFor("tick", kPatience, 8));
    Drain(51);
    ASSERT_TRUE(Journal::Instance().WaitFor("hsdpa", kPatience, 3));
    communicator_.SetHsdpaPolling(0);
    const std::vector<int> ticks = HsdpaTicks();
    // The first idle second polls and then every fifth one does, giving 1, 6 and 11. The drained
    // messages at ticks 3 and 8 do not shift the count.
    EXPECT_EQ(ticks, (std::vector<int>{1, 6, 11}));

    // Switching it on again starts over: the next idle second polls.
    Journal::Instance().Clear();
    communicator_.SetHsdpaPolling(1);
    ASSERT_TRUE(Journal::Instance().WaitFor("hsdpa", kPatience));
    EXPECT_LE(HsdpaTicks().front(), 1);
}

// Twelve ticks cover more than two poll intervals, yet a device in state 1 must get no HSDPA
// query.
TEST_F(CommunicatorTest, HsdpaPollNeedsAnInitializedDevice) {
    client_.deviceState = 1;  // Found
    communicator_.SetHsdpaPolling(1);
    Start();
    ASSERT_TRUE(Journal::Instance().WaitFor("tick", kPatience, 12));
    EXPECT_EQ(Journal::Instance().Count("hsdpa"), 0);
}

// Only event 1 is handled. Event 2 and the error pair stay queued, no line containing "cancelling"
// is logged, and the next Start drops the leftovers so that only the marker follows.
TEST_F(CommunicatorTest, StopLeavesTheQueueAndTheNextStartDropsIt) {
    LogCapture log;
    Start();
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    Journal::Instance().SetEventHook([released](int event) {
        if (event == 1) released.wait();
    });
    ASSERT_EQ(communicator_.PostEvent(1, 0), KtSuccess);
    ASSERT_TRUE(Journal::Instance().WaitFor("event 1 0", kPatience));
    ASSERT_EQ(communicator_.PostEvent(2, 0), KtSuccess);
    ASSERT_EQ(communicator_.PostError(1, KtErrorConnectionLost, 0), KtSuccess);

    // The stop is asked for while the callback still runs; the loop checks
    // it before the next message, so the rest stays queued.
    std::thread stopper([this] { communicator_.Shutdown(); });
    ASSERT_TRUE(log.WaitFor("Kt: Stopping thread", kPatience));
    ASSERT_TRUE(WaitUntil([this] { return communicator_.StopRequested(); }));
    release.set_value();
    stopper.join();
    EXPECT_EQ(log.Count("cancelling"), 0);
    EXPECT_EQ(Work(), (std::vector<std::string>{"event 1 0"}));

    Journal::Instance().SetEventHook(nullptr);
    Start();
    Drain();
    EXPECT_EQ(Work(), (std::vector<std::string>{"event 1 0", "event 99 0"}));
}

// The one test that keeps the real idle wait of 1000 ms.
TEST_F(CommunicatorTest, RealIdleSecond) {
    // With the default wait restored, the first WAN poll must come after about one idle second: at
    // least 950 ms, with slack up to 1900 ms.
    ChangeTestTimings([](KtLibraryTimings& t) {
        t.communicatorIdleWaitMs = KtLibraryTimings().communicatorIdleWaitMs;
    });
    client_.connectionState = 1;
    const auto started = std::chrono::steady_clock::now();
    Start();
    ASSERT_TRUE(Journal::Instance().WaitFor("wanpoll 1", 3s));
    const auto firstPoll = std::chrono::steady_clock::now() - started;
    EXPECT_GE(firstPoll, 950ms);
    EXPECT_LT(firstPoll, 1900ms);
}

}  // namespace
