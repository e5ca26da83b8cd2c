// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/kitectl/connection_figures.h"

#include <chrono>
#include <mutex>

#include "kite/frame/platform_root.h"
#include "profile/interface_counters.h"
#include "profile/traffic_history.h"

namespace {

using Clock = std::chrono::steady_clock;

// State shared by the holder's calls and the status fields. Each of the four public functions
// takes the lock first, because they may be called from different threads (the control server
// serves on a thread of its own).
struct Figures {
    std::mutex lock;
    bool active = false;
    Clock::time_point since;
    Clock::time_point lastSample;
    TrafficHistory history;
};

// A function-local static is built on first use, and its initialisation is thread-safe in C++11.
Figures& TheFigures() {
    static Figures figures;
    return figures;
}

// Seconds since the steady clock's own epoch; only differences between samples carry meaning.
double Seconds(Clock::time_point at) {
    return std::chrono::duration<double>(at.time_since_epoch()).count();
}

void Sample(Figures& f, Clock::time_point now) {
    const InterfaceCounters counters = ReadInterface(kKtInterfaceName);
    // Without statistics no point is added, but lastSample still advances, so the next attempt
    // waits another second.
    if (counters.haveStatistics) {
        f.history.Add(Seconds(now), counters.receivedBytes, counters.sentBytes);
    }
    f.lastSample = now;
}

}  // namespace

void ConnectionFiguresStart() {
    Figures& f = TheFigures();
    std::lock_guard<std::mutex> guard(f.lock);
    f.active = true;
    f.since = Clock::now();
    // Reset before the first sample, so the rates never span the previous connection.
    f.history.Reset();
    Sample(f, f.since);
}

void ConnectionFiguresStop() {
    Figures& f = TheFigures();
    std::lock_guard<std::mutex> guard(f.lock);
    f.active = false;
}

void ConnectionFiguresTick() {
    Figures& f = TheFigures();
    std::lock_guard<std::mutex> guard(f.lock);
    const Clock::time_point now = Clock::now();
    // With ticks every 0.4 s, the samples fall at about 1.2 s, 2.4 s and so on: the first tick at
    // least one second after the last sample.
    if (f.active && now - f.lastSample >= std::chrono::seconds(1)) Sample(f, now);
}

bool AddConnectionFigures(Value& item) {
    Figures& f = TheFigures();
    std::lock_guard<std::mutex> guard(f.lock);
    if (!f.active) return false;
    // Truncated to whole seconds: 90.7 s shows as 90.
    const long long seconds =
        std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - f.since).count();
    const TrafficRate rate = f.history.Current();
    Value servers = Value::Array();
    for (const std::string& server : NameServersInUse()) servers.Push(Value::Str(server));
    item.Add("connected_seconds", "", Value::Int(seconds))
        .Add("", "Time connected", Value::Str(DurationText(seconds)))
        .Add("receive_rate", "", Value::Int(static_cast<long long>(rate.receivedPerSecond)))
        .Add("send_rate", "", Value::Int(static_cast<long long>(rate.sentPerSecond)))
        .Add("", "Receive rate", Value::Str(ByteText(rate.receivedPerSecond) + "/s"))
        .Add("", "Send rate", Value::Str(ByteText(rate.sentPerSecond) + "/s"))
        .Add("name_servers", "Name servers", servers);
    return true;
}
