// SPDX-License-Identifier: GPL-2.0-or-later
// How long a connect takes: from KtConnect to the Connected notification
// against a card that answers at once and brings its call up on the first
// poll, over 20 cycles. The floor is one idle poll of the Communicator
// (1 s) plus the 10 ms pause before each of the five commands on the way
// (authentication, context, call start, call state, call addresses); the
// figure printed is the median and its ratio to that floor. The first three
// commands run while the Communicator's idle second already counts (it
// started with the Connecting notification), so the lowest reachable time
// is the second plus two pauses: printed as the tight floor. The host's
// network programs are stand-ins that succeed at once, so the figure is the
// library's own. Printed, never asserted.
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <vector>

#include "kite/device/device_types.h"
#include "kite/kite.h"
#include "kite/transport/modem.h"
#include "sim/lib/card_simulator.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kCycles = 20;
constexpr int kCommandsToConnected = 5;
constexpr double kIdlePollMs = 1000.0;

std::mutex gMutex;
std::condition_variable gChanged;
int gConnectionEvents = 0;

void OnEvent(int event, int*) {
    if (event != EventConnectionState) return;
    std::lock_guard<std::mutex> lock(gMutex);
    ++gConnectionEvents;
    gChanged.notify_all();
}

void OnError(int, int, int) {}

int ConnectionState() {
    int state = -1;
    KtGetConnectionState(&state);
    return state;
}

// Waits until the connection state is reached, woken by its notifications.
bool WaitForState(int state, int timeoutMs) {
    std::unique_lock<std::mutex> lock(gMutex);
    return gChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                             [&] { return ConnectionState() == state; });
}

bool WaitForDevice(int state) {
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (Clock::now() < deadline) {
        int current = -1;
        if (KtGetDeviceState(&current) == 0 && current == state) return true;
        usleep(5000);
    }
    return false;
}

void BM_ConnectToConnected(benchmark::State& state) {
    cardsim::CardSimulator sim;
    const std::string root = sim.Root();
    mkdir((root + "/etc").c_str(), 0755);
    mkdir((root + "/sbin").c_str(), 0755);
    std::ofstream(root + "/etc/resolv.conf") << "nameserver 198.51.100.7\n";
    symlink("/bin/true", (root + "/sbin/ifconfig").c_str());
    symlink("/bin/true", (root + "/sbin/route").c_str());
    setenv("KITE_ROOT", root.c_str(), 1);
    sim.Edit([](cardsim::CardState& s) {
        s.sim.pinLock = false;
        s.wan.ip = "192.0.2.10";
        s.wan.dns1 = "192.0.2.53";
        s.wan.dns2 = "192.0.2.54";
    });
    if (KtInitialize(nullptr, &OnEvent, &OnError) != 0) {
        state.SkipWithError("the library did not start");
        return;
    }
    sim.Plug();
    if (!WaitForDevice(GSM::Found) || KtInitDevice(1, 0) != 0) {
        state.SkipWithError("the card was not set up");
        KtUninitialize();
        return;
    }

    std::vector<double> tookMs;
    for (auto _ : state) {
        const auto start = Clock::now();
        if (KtConnect("internet", nullptr, nullptr) != 0 || !WaitForState(GSM::Connected, 10000)) {
            state.SkipWithError("no connection");
            break;
        }
        const std::chrono::duration<double, std::milli> took = Clock::now() - start;
        tookMs.push_back(took.count());
        state.SetIterationTime(took.count() / 1000.0);
        state.PauseTiming();
        KtDisconnect();
        state.ResumeTiming();
    }
    KtUninitialize();
    unsetenv("KITE_ROOT");
    if (tookMs.empty()) return;
    std::sort(tookMs.begin(), tookMs.end());
    const double floorMs = kIdlePollMs + kCommandsToConnected * GSM::Modem::kCommandPauseMs;
    const double median = tookMs[tookMs.size() / 2];
    state.counters["median_ms"] = median;
    state.counters["floor_ms"] = floorMs;
    state.counters["median_to_floor"] = median / floorMs;
    const double tightFloorMs = kIdlePollMs + 2 * GSM::Modem::kCommandPauseMs;
    state.counters["median_to_tight_floor"] = median / tightFloorMs;
    state.counters["worst_ms"] = tookMs.back();
}

BENCHMARK(BM_ConnectToConnected)
    ->Iterations(kCycles)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
