// SPDX-License-Identifier: GPL-2.0-or-later
#include "support/library_fixture.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <thread>

#include "kite/communicator/communicator.h"
#include "kite/communicator/plug_warden.h"
#include "kite/device/device_types.h"
#include "kite/frame/api_call.h"
#include "kite/frame/thread.h"
#include "kite/kite.h"
#include "support/test_seam.h"

namespace {

// gMutex guards gEvents and gErrors. The static callbacks append to them from library threads
// while the test thread reads copies.
std::mutex gMutex;
std::vector<RecordedEvent> gEvents;
std::vector<RecordedError> gErrors;

// Counts the names that do not start with a dot, which skips "." and "..". Returns -1 when the
// directory cannot be opened.
int CountEntries(const char* directory) {
    DIR* dir = opendir(directory);
    if (dir == nullptr) return -1;
    int count = 0;
    while (dirent* entry = readdir(dir)) {
        if (entry->d_name[0] != '.') ++count;
    }
    closedir(dir);
    return count - (std::string(directory) == "/proc/self/fd" ? 1 : 0);  // opendir's own
}

}  // namespace

std::vector<std::string> CommandsBesidesPolls(const cardsim::CardSimulator& sim) {
    std::vector<std::string> commands;
    // Both poll queries are dropped wherever they fall, so a test can compare the rest in order.
    for (const cardsim::TranscriptEntry& entry : sim.Transcript()) {
        if (entry.text != "AT_OWCTI?" && entry.text != "AT_OCTI?") commands.push_back(entry.text);
    }
    return commands;
}

NotificationLog& NotificationLog::Instance() {
    // Function-local static: one log for the whole process. Every fixture's notifications member
    // refers to it.
    static NotificationLog log;
    return log;
}

void NotificationLog::Clear() {
    std::lock_guard<std::mutex> lock(gMutex);
    gEvents.clear();
    gErrors.clear();
}

std::vector<RecordedEvent> NotificationLog::Events() const {
    std::lock_guard<std::mutex> lock(gMutex);
    return gEvents;
}

std::vector<RecordedError> NotificationLog::Errors() const {
    std::lock_guard<std::mutex> lock(gMutex);
    return gErrors;
}

// Events() copies the list under the lock, and the numbers are taken from that copy without
// holding it.
std::vector<int> NotificationLog::EventNumbers() const {
    std::vector<int> numbers;
    for (const RecordedEvent& e : Events()) numbers.push_back(e.event);
    return numbers;
}

// Polls every 2 ms. The count runs from the start of the log, so only Clear resets it. Returns
// false once the deadline passes with fewer events.
bool NotificationLog::WaitForEvents(size_t count, std::chrono::milliseconds timeout) const {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (Events().size() < count) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

bool NotificationLog::WaitForErrors(size_t count, std::chrono::milliseconds timeout) const {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (Errors().size() < count) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

void NotificationLog::OnEvent(int event, int* data) {
    std::lock_guard<std::mutex> lock(gMutex);
    // The pointer is kept only as a number, because for the two events below its memory is freed
    // before this callback returns.
    gEvents.push_back({event, static_cast<long>(reinterpret_cast<std::intptr_t>(data))});
    // Records of received messages and status reports belong to the receiver.
    if (event == EventMessageReceived || event == EventStatusReport) KtFreeMemory(data);
}

void NotificationLog::OnError(int kind, int code, int extra) {
    std::lock_guard<std::mutex> lock(gMutex);
    gErrors.push_back({kind, code, extra});
}

// KITE_ROOT and the shortened timings are set before KtInitialize, so initialisation already uses
// them. Clear drops whatever an earlier test left in the shared log. A failed ASSERT ends SetUp
// and the test body does not run.
void LibraryWithCard::SetUp() {
    setenv("KITE_ROOT", sim.Root().c_str(), 1);
    ChangeTestTimings([](KtLibraryTimings& t) {
        t.scanPauseMs = 10;
        t.communicatorIdleWaitMs = 50;
        t.threadStopPolls = 60;
    });
    notifications.Clear();
    ASSERT_EQ(KtInitialize(nullptr, &NotificationLog::OnEvent, &NotificationLog::OnError), 0);
}

void LibraryWithCard::TearDown() {
    // Runs in the reverse order of SetUp: the library is shut down before its seam and environment
    // are reset.
    KtUninitialize();
    ResetTestSeam();
    unsetenv("KITE_ROOT");
}

bool LibraryWithCard::PlugAndWaitFound(const cardsim::PlugOptions& options) {
    sim.Plug(options);
    return WaitForDeviceState(GSM::Found);
}

bool LibraryWithCard::PlugAndInitialize(const cardsim::PlugOptions& options) {
    if (!PlugAndWaitFound(options)) {
        ADD_FAILURE() << "the plugged card was not found";
        return false;
    }
    // Reached only once the device is Found. A nonzero result is reported in hex and also makes
    // this return false.
    const KtResult rc = KtInitDevice(1, 0);
    if (rc != 0) ADD_FAILURE() << "KtInitDevice failed with 0x" << std::hex << rc;
    return rc == 0;
}

bool LibraryWithCard::WaitForDeviceState(int state, std::chrono::milliseconds timeout) {
    return WaitUntil(
        [state] {
            int current = -1;
            return KtGetDeviceState(&current) == 0 && current == state;
        },
        timeout);
}

bool LibraryWithCard::DeliverPendingNotifications() {
    // Round 1 waits for the first marker. Round 2 posts another and waits until two markers are in
    // the log, so whatever was posted by work queued ahead of the first marker is delivered ahead
    // of the second.
    constexpr int kMarker = kDeliveryMarker;
    for (size_t round = 1; round <= 2; ++round) {
        // Gives up at once when the Communicator rejects the post, without waiting.
        if (GSM::TheCommunicator().PostEvent(kMarker, 0) != KtSuccess) return false;
        const bool delivered = WaitUntil(
            [&] {
                size_t markers = 0;
                for (int event : notifications.EventNumbers()) markers += event == kMarker;
                return markers >= round;
            },
            std::chrono::milliseconds(5000));
        if (!delivered) return false;
    }
    return true;
}

void LibraryWithCard::SleepMs(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Each thread of the process has one entry under /proc/self/task.
int LibraryWithCard::ThreadCount() {
    return CountEntries("/proc/self/task");
}

int LibraryWithCard::DescriptorCount() {
    return CountEntries("/proc/self/fd");
}
