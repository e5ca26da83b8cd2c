// SPDX-License-Identifier: GPL-2.0-or-later
// A stand-in for systemd-logind on the (private) system bus, since no
// logind runs outside systemd: it owns org.freedesktop.login1, answers
// Inhibit with one end of a real pipe and notices when the caller closes
// it, and emits PrepareForSleep on request. When an inhibitor closes it
// runs the test's probe at once, so a test can see what the host looked
// like at that moment.
#pragma once

#include <systemd/sd-bus.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class LogindStandIn {
  public:
    // The bus calls this for Inhibit.
    static int OnInhibit(sd_bus_message* message, void* self, sd_bus_error* error);

    using Probe = std::function<std::string()>;

    LogindStandIn() = default;
    ~LogindStandIn();

    // Connects to the system bus and owns the name; false with the reason.
    bool Start(std::string* error);
    void SetProbe(Probe probe);

    // Emits PrepareForSleep(sleeping) from the owner of the name.
    void EmitPrepareForSleep(bool sleeping);
    // The same signal from a connection that does not own the name.
    void EmitSpoofedPrepareForSleep(bool sleeping);

    // Waits until at least n inhibitors were taken / closed in all.
    bool WaitForTaken(int n, std::chrono::milliseconds timeout);
    bool WaitForClosed(int n, std::chrono::milliseconds timeout);
    int Taken();
    int Open();
    // The probe's result at each close, in order.
    std::vector<std::string> ProbesAtClose();
    // What the callers gave as "what" and "mode".
    std::vector<std::string> Requests();

    // From now on Inhibit calls are received but not answered, as by a
    // logind that hangs, until AnswerHeldCalls.
    void HoldAnswers();
    void AnswerHeldCalls();
    // Waits until at least n Inhibit calls arrived, answered or not.
    bool WaitForAsked(int n, std::chrono::milliseconds timeout);

  private:
    void Run();
    static int Answer(sd_bus_message* message, LogindStandIn* self);

    void* bus_ = nullptr;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::condition_variable changed_;
    Probe probe_;
    std::vector<int> openEnds_;
    std::vector<int> pendingSignals_;  // 1 sleeping, 0 awake
    int taken_ = 0;
    int asked_ = 0;
    bool holdAnswers_ = false;
    bool answerHeld_ = false;
    std::vector<sd_bus_message*> heldCalls_;
    int closed_ = 0;
    std::vector<std::string> probes_;
    std::vector<std::string> requests_;
};
