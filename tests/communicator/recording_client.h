// SPDX-License-Identifier: GPL-2.0-or-later
// A device stand-in for the Communicator: it answers the state questions
// with values the test sets and writes every call, and every callback the
// application would get, into one journal with the calling thread.
#pragma once

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "kite/communicator/communicator_client.h"

struct JournalEntry {
    std::string text;
    pthread_t thread;
};

class Journal {
  public:
    static Journal& Instance();
    void Write(const std::string& text);
    void Clear();
    std::vector<JournalEntry> Entries();
    // The texts only, optionally only those starting with one of prefixes.
    std::vector<std::string> Texts(const std::vector<std::string>& prefixes = {});
    int Count(const std::string& text);
    // True when the text was written (count times) within the timeout.
    bool WaitFor(const std::string& text, std::chrono::milliseconds timeout, int count = 1);

    // The application's two callbacks, writing "event <n> <data>" and
    // "error <kind> <code> <extra>". An optional hook runs inside the event
    // callback after the entry is written.
    static void EventCallback(int event, int* data);
    static void ErrorCallback(int kind, int code, int extra);
    void SetEventHook(std::function<void(int event)> hook);

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<JournalEntry> entries_;
    std::function<void(int)> eventHook_;
};

class RecordingClient : public GSM::CommunicatorClient {
  public:
    std::atomic<int> deviceState{0};
    std::atomic<int> connectionState{0};
    std::atomic<bool> portUsable{true};
    std::atomic<int> wanCallState{0};
    std::atomic<int> wanPollFailure{0};  // a result code to throw, or 0

    int CurrentDeviceState() override { return deviceState; }
    int CurrentConnectionState() override;
    bool CommandPortUsable() override { return portUsable; }
    void RequestExit(int disconnectFirst) override;
    void HandlePdpContextChange(int contextId, int activated) override;
    void HandlePacketSwitchedRegistration(int stat) override;
    void RunEdgeQuery() override;
    void RunHsdpaQuery() override;
    int PollWanCallState(int contextId) override;
    void HandleWanCallState(int contextId, int state) override;
    void HandleCardEvent(int reason) override;
};
