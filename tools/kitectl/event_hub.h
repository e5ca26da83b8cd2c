// SPDX-License-Identifier: GPL-2.0-or-later
// The library's two callbacks, turned into a queue that a thread of kitectl
// waits on. The callbacks run on the library's Communicator thread and only
// queue; the waiting thread reads the current values through the getters,
// as the library expects.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

struct LibraryEvent {
    bool error = false;  // from the error callback
    int number = 0;      // the event number, or the error kind
    long data = 0;       // the event's data word (a record pointer for 14 and 15)
    int code = 0;        // error callbacks: the result code
    std::chrono::system_clock::time_point time;

    // Events 14 and 15 carry a record that the receiver must release.
    bool OwnsRecord() const;
};

class EventHub {
  public:
    static EventHub& Instance();

    // For KtInitialize.
    static void OnEvent(int event, int* data);
    static void OnError(int kind, int code, int extra);

    // Readable while events wait in the queue.
    int WakeDescriptor() const { return wake_[0]; }
    // Takes every queued event; the caller releases the records (Release).
    std::vector<LibraryEvent> Drain();
    static void Release(const LibraryEvent& event);

    // The last error callback: its sequence number (0 before the first) and code.
    std::uint64_t ErrorSequence() const;
    int LastErrorCode() const;

    // Releases the records of events nobody drained (at the end of a run).
    void DropAll();

  private:
    EventHub();
    void Push(const LibraryEvent& event);

    mutable std::mutex mutex_;
    std::deque<LibraryEvent> queue_;
    std::uint64_t errorSequence_ = 0;
    int lastErrorCode_ = 0;
    int wake_[2] = {-1, -1};
};
