// SPDX-License-Identifier: GPL-2.0-or-later
#include "recording_client.h"

#include <cstdint>

#include "kite/frame/result.h"

// One journal shared by the client, both application callbacks and the tests.
Journal& Journal::Instance() {
    static Journal journal;
    return journal;
}

// Each entry keeps the calling thread, so tests can tell which thread delivered it; waiting
// WaitFor calls are woken.
void Journal::Write(const std::string& text) {
    std::lock_guard<std::mutex> lock(mutex_);
    entries_.push_back(JournalEntry{text, pthread_self()});
    changed_.notify_all();
}

// Also drops the event hook, so a hook set by one test does not run during the next.
void Journal::Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    entries_.clear();
    eventHook_ = nullptr;
}

std::vector<JournalEntry> Journal::Entries() {
    std::lock_guard<std::mutex> lock(mutex_);
    return entries_;
}

// An empty prefix list keeps every text; rfind(prefix, 0) == 0 is a starts-with test, so the
// prefix "wan" keeps both "wan 1 2" and "wanpoll 1".
std::vector<std::string> Journal::Texts(const std::vector<std::string>& prefixes) {
    std::vector<std::string> texts;
    for (const JournalEntry& entry : Entries()) {
        bool wanted = prefixes.empty();
        for (const std::string& prefix : prefixes) wanted |= entry.text.rfind(prefix, 0) == 0;
        if (wanted) texts.push_back(entry.text);
    }
    return texts;
}

// Counts exact matches only; "tick" does not match "ticks".
int Journal::Count(const std::string& text) {
    int count = 0;
    for (const JournalEntry& entry : Entries()) count += entry.text == text;
    return count;
}

// On each wake the occurrences are counted again under the lock, so count = 2 returns true once
// the text has been written twice, including writes made before the call.
bool Journal::WaitFor(const std::string& text, std::chrono::milliseconds timeout, int count) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] {
        int seen = 0;
        for (const JournalEntry& entry : entries_) seen += entry.text == text;
        return seen >= count;
    });
}

void Journal::SetEventHook(std::function<void(int)> hook) {
    std::lock_guard<std::mutex> lock(mutex_);
    eventHook_ = std::move(hook);
}

// The data pointer is written as its address and never dereferenced, so a null pointer gives "0".
void Journal::EventCallback(int event, int* data) {
    Journal& self = Instance();
    self.Write("event " + std::to_string(event) + " " +
               std::to_string(reinterpret_cast<std::intptr_t>(data)));
    // The hook is copied under the lock and run after the lock is released, so a hook that writes
    // to the journal or replaces itself does not deadlock on the non-recursive mutex.
    std::function<void(int)> hook;
    {
        std::lock_guard<std::mutex> lock(self.mutex_);
        hook = self.eventHook_;
    }
    if (hook) hook(event);
}

void Journal::ErrorCallback(int kind, int code, int extra) {
    Instance().Write("error " + std::to_string(kind) + " " + std::to_string(code) + " " +
                     std::to_string(extra));
}

namespace {
void Note(const std::string& text) {
    Journal::Instance().Write(text);
}
}  // namespace

int RecordingClient::CurrentConnectionState() {
    // Asked once per idle second, so it marks the ticks.
    Note("tick");
    return connectionState;
}

void RecordingClient::RequestExit(int disconnectFirst) {
    Note("exit " + std::to_string(disconnectFirst));
}

void RecordingClient::HandlePdpContextChange(int contextId, int activated) {
    Note("pdp " + std::to_string(contextId) + " " + std::to_string(activated));
}

void RecordingClient::HandlePacketSwitchedRegistration(int stat) {
    Note("psreg " + std::to_string(stat));
}

void RecordingClient::RunEdgeQuery() {
    Note("edge");
}
void RecordingClient::RunHsdpaQuery() {
    Note("hsdpa");
}

// The poll is noted before any failure is thrown, so the journal shows failed polls too; the
// if-initializer reads wanPollFailure once.
int RecordingClient::PollWanCallState(int contextId) {
    Note("wanpoll " + std::to_string(contextId));
    if (const int failure = wanPollFailure) KtThrow(failure);
    return wanCallState;
}

void RecordingClient::HandleWanCallState(int contextId, int state) {
    Note("wan " + std::to_string(contextId) + " " + std::to_string(state));
}

void RecordingClient::HandleCardEvent(int reason) {
    Note("card " + std::to_string(reason));
}
