// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/kitectl/event_hub.h"

#include <fcntl.h>
#include <unistd.h>

#include "kite/kite.h"

bool LibraryEvent::OwnsRecord() const {
    // Error events never own a record, whatever their number, and an event with a zero data word
    // has nothing to free.
    return !error &&
           (number == EventMessageReceived || number == EventStatusReport ||
            number == EventUssdReceived) &&
           data != 0;
}

EventHub& EventHub::Instance() {
    static EventHub hub;
    return hub;
}

EventHub::EventHub() {
    // If the pipe cannot be made, both ends stay -1, so Push's write and Drain's read fail at once
    // and nothing signals a waiter.
    if (pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) wake_[0] = wake_[1] = -1;
}

void EventHub::OnEvent(int event, int* data) {
    LibraryEvent e;
    e.number = event;
    e.data = reinterpret_cast<long>(data);
    Instance().Push(e);
}

void EventHub::OnError(int kind, int code, int extra) {
    LibraryEvent e;
    e.error = true;
    e.number = kind;
    e.code = code;
    e.data = extra;
    EventHub& hub = Instance();
    {
        std::lock_guard<std::mutex> lock(hub.mutex_);
        // The sequence and code change before Push writes the wake byte, so a thread woken by that
        // byte already reads this error through the getters.
        ++hub.errorSequence_;
        hub.lastErrorCode_ = code;
    }
    hub.Push(e);
}

void EventHub::Push(const LibraryEvent& event) {
    LibraryEvent stamped = event;
    stamped.time = std::chrono::system_clock::now();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        queue_.push_back(stamped);
    }
    // The pipe is non-blocking, so a full pipe drops the byte instead of blocking the library's
    // thread; the bytes already waiting keep the descriptor readable.
    const char byte = 1;
    (void)!write(wake_[1], &byte, 1);
}

std::vector<LibraryEvent> EventHub::Drain() {
    char bytes[64];
    // The pipe is emptied before the queue is taken, so an event pushed in between still leaves a
    // byte behind and wakes the next wait, at worst to an empty drain.
    while (read(wake_[0], bytes, sizeof bytes) > 0) {
    }
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<LibraryEvent> events(queue_.begin(), queue_.end());
    queue_.clear();
    return events;
}

void EventHub::Release(const LibraryEvent& event) {
    if (event.OwnsRecord()) KtFreeMemory(reinterpret_cast<void*>(event.data));
}

std::uint64_t EventHub::ErrorSequence() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return errorSequence_;
}

int EventHub::LastErrorCode() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return lastErrorCode_;
}

void EventHub::DropAll() {
    for (const LibraryEvent& event : Drain()) Release(event);
}
