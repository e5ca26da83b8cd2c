// SPDX-License-Identifier: GPL-2.0-or-later
#include "recorders.h"

#include "kite/frame/log.h"

// A function-local static, so every test shares one recorder, and it is built safely on first use
// even from the monitor thread.
ListenerRecorder& ListenerRecorder::Instance() {
    static ListenerRecorder recorder;
    return recorder;
}

// Static so it can be passed as a plain function pointer; it records the reason, thread and time
// under the lock, then wakes WaitForCalls.
void ListenerRecorder::Listener(int reason) {
    ListenerRecorder& self = Instance();
    std::lock_guard<std::mutex> lock(self.mutex_);
    self.calls_.push_back(ListenerCall{reason, pthread_self(), std::chrono::steady_clock::now()});
    self.changed_.notify_all();
}

void ListenerRecorder::Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.clear();
}

// Returns a copy, so callers read it while the listener may still be appending.
std::vector<ListenerCall> ListenerRecorder::Calls() {
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_;
}

bool ListenerRecorder::WaitForCalls(size_t count, std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(mutex_);
    // The predicate is checked under the lock, so calls recorded before the wait began count, and
    // spurious wake-ups do not end the wait.
    return changed_.wait_for(lock, timeout, [&] { return calls_.size() >= count; });
}

namespace {

std::mutex gLogMutex;
std::condition_variable gLogChanged;
std::vector<std::string> gLogLines;

}  // namespace
