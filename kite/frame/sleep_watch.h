// SPDX-License-Identifier: LGPL-2.1-or-later
// Suspend as systemd-logind announces it, for the window and kitectl.
//
// While running, a watch holds a "delay" inhibitor for sleep (logind's
// Inhibit: the machine waits for it, up to logind's own limit, before it
// sleeps). It is asked for without waiting: Start returns at once, and the
// inhibitor is held from when logind answers. On PrepareForSleep(true) it calls beforeSleep (which
// ends the connection and returns when the host is clean), then closes the inhibitor's descriptor
// so the machine may sleep; on PrepareForSleep(false) it calls afterWake and takes a new inhibitor.
// Signals are taken only from the unique name that owns org.freedesktop.login1.
//
// Without logind on the system bus, Start logs one line and returns false;
// the program works as before (the standby script and SIGPWR remain).
#pragma once

#include <systemd/sd-bus.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "kite/frame/system_bus.h"

class KtSleepWatch {
  public:
    using Step = std::function<void()>;

    KtSleepWatch() = default;
    ~KtSleepWatch();
    KtSleepWatch(const KtSleepWatch&) = delete;
    KtSleepWatch& operator=(const KtSleepWatch&) = delete;

    // who: the program's name shown by "systemd-inhibit --list". Both steps
    // run on the watch's own thread.
    bool Start(const char* who, Step beforeSleep, Step afterWake);
    // Closes the inhibitor and ends the thread.
    void Stop();

    bool Holding() const { return inhibitorFd_.load() >= 0; }

  private:
    void Run();
    // Asks logind for an inhibitor; the answer comes to OnInhibitor.
    bool TakeInhibitor();
    void OnInhibitor(sd_bus_message* reply, const std::string& failure);
    void ReleaseInhibitor();
    static int OnPrepareForSleep(sd_bus_message* message, void* context, sd_bus_error* error);

    std::unique_ptr<KtSystemBus> bus_;
    sd_bus_slot* slot_ = nullptr;
    std::string who_;
    Step beforeSleep_;
    Step afterWake_;
    std::atomic<int> inhibitorFd_{-1};
    std::atomic<bool> stop_{false};
    // Between PrepareForSleep(true) and (false); the watch's thread only.
    bool sleeping_ = false;
    std::thread thread_;
};
