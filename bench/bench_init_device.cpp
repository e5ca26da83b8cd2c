// SPDX-License-Identifier: GPL-2.0-or-later
// KtInitDevice on a card that answers at once (unlocked SIM, the full
// set-up): the median time over fresh plugs and its ratio to the floor that
// the card imposes, 10 ms before every write the set-up makes. Figures are
// printed, never asserted.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "kite/communicator/communicator.h"
#include "kite/communicator/plug_warden.h"
#include "kite/device/device.h"
#include "kite/device/device_types.h"
#include "kite/frame/build_seam.h"
#include "kite/kite.h"
#include "kite/transport/modem.h"
#include "sim/lib/card_simulator.h"

// This program's own waits, taken instead of the library's (see
// build_seam.h): card detection and the Communicator wake often, so the
// figures measure the set-up rather than the pauses.
KtLibraryTimings LibraryTimings() {
    KtLibraryTimings timings;
    timings.scanPauseMs = 10;
    timings.communicatorIdleWaitMs = 50;
    return timings;
}

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRuns = 15;

bool WaitForFound() {
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    int state = -1;
    while (KtGetDeviceState(&state) != 0 || state != GSM::Found) {
        if (Clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// The writes of one set-up: every command line up to the last one of the
// set-up ("AT_OBLS"), and the lone carriage return before the probe, which
// the card records as no command.
int SetupWrites(const cardsim::CardSimulator& sim) {
    int writes = 1;
    for (const cardsim::TranscriptEntry& entry : sim.Transcript()) {
        ++writes;
        if (entry.text == "AT_OBLS") break;
    }
    return writes;
}

void InitDevice(benchmark::State& state) {
    cardsim::CardSimulator sim;
    setenv("KITE_ROOT", sim.Root().c_str(), 1);
    sim.Edit([](cardsim::CardState& s) { s.sim.pinLock = false; });
    KtInitialize(nullptr, nullptr, nullptr);

    std::vector<double> times;
    int writes = 0;
    for (auto _ : state) {
        for (int run = 0; run < kRuns; ++run) {
            sim.Plug();  // a fresh card session each time (unplugs first)
            if (!WaitForFound()) {
                state.SkipWithError("the card was not found");
                break;
            }
            sim.ClearTranscript();
            const auto start = Clock::now();
            const KtResult rc = KtInitDevice(1, 0);
            const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
            if (rc != 0) {
                state.SkipWithError("KtInitDevice failed");
                break;
            }
            times.push_back(seconds);
            writes = SetupWrites(sim);
        }
    }
    KtUninitialize();
    unsetenv("KITE_ROOT");
    if (times.empty()) return;

    std::sort(times.begin(), times.end());
    const double median = times[times.size() / 2];
    const double floor = writes * GSM::Modem::kCommandPauseMs / 1000.0;
    std::printf("\nKtInitDevice over %zu plugs: median %.1f ms  min %.1f ms  max %.1f ms\n",
                times.size(), median * 1e3, times.front() * 1e3, times.back() * 1e3);
    std::printf("floor: %d writes x %u ms = %.0f ms; median/floor %.2f\n", writes,
                GSM::Modem::kCommandPauseMs, floor * 1e3, median / floor);
    state.counters["median_ms"] = median * 1e3;
    state.counters["floor_ms"] = floor * 1e3;
    state.counters["median_per_floor"] = median / floor;
}

BENCHMARK(InitDevice)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
