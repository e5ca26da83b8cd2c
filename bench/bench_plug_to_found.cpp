// SPDX-License-Identifier: GPL-2.0-or-later
// How long a card takes to be noticed: the time from the driver's files
// appearing to the card listener being called, over 20 plugs each way:
//  - watched: the card's nodes appear in /dev, which the monitor watches,
//    so it scans at once (goal: median at most 150 ms);
//  - scan only: the nodes stay and only the role files change, which only
//    the regular scan sees; a plug lands at a random point of the cycle
//    (two 500 ms pauses plus the scan), so the mean is about half a cycle
//    and the worst about one.
// Figures are printed, never asserted.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <numeric>
#include <string>
#include <vector>

#include "kite/communicator/card_info.h"
#include "kite/communicator/driver_scan.h"
#include "kite/communicator/plug_warden.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kPlugs = 20;
constexpr double kPauseSeconds = 2 * 0.5;

std::mutex gMutex;
std::condition_variable gChanged;
int gCardEvents = 0;

void Listener(int reason) {
    if (reason != PwEventReasonCardEvent) return;
    std::lock_guard<std::mutex> lock(gMutex);
    ++gCardEvents;
    gChanged.notify_all();
}

// Waits for the card event number n; its arrival time.
Clock::time_point WaitForCardEvent(int n) {
    std::unique_lock<std::mutex> lock(gMutex);
    gChanged.wait(lock, [n] { return gCardEvents >= n; });
    return Clock::now();
}

class Driver {
  public:
    Driver() {
        char pattern[] = "/tmp/kite-bench-XXXXXX";
        root_ = mkdtemp(pattern);
        fs::create_directories(root_ + "/proc/vyn/devices");
        fs::create_directories(root_ + "/dev");
        setenv("KITE_ROOT", root_.c_str(), 1);
    }
    ~Driver() { fs::remove_all(root_); }
    // Nodes first, then the role files; withNodes false leaves the nodes
    // as they are.
    std::string Path(const std::string& relative) const { return root_ + relative; }
    void Plug(bool withNodes = true) {
        if (withNodes) {
            std::ofstream(root_ + "/dev/ttyHS0");
            std::ofstream(root_ + "/dev/ttyHS2");
        }
        Write("ttyHS0", "Application\n");
        Write("ttyHS2", "Modem\n");
        Write("vyn0", "Network\n");
    }
    // Role files first, then the nodes.
    void Unplug(bool withNodes = true) {
        for (const char* entry : {"ttyHS0", "ttyHS2", "vyn0"}) {
            fs::remove(root_ + "/proc/vyn/devices/" + entry);
        }
        if (!withNodes) return;
        fs::remove(root_ + "/dev/ttyHS0");
        fs::remove(root_ + "/dev/ttyHS2");
    }

  private:
    void Write(const std::string& entry, const char* word) {
        const std::string path = root_ + "/proc/vyn/devices/" + entry;
        std::ofstream(path + ".new") << word;
        fs::rename(path + ".new", path);
    }
    std::string root_;
};

// One scan on its own: what the cycle adds to the two pauses.
double ScanSeconds(int repetitions) {
    PwCardInfo record;
    const auto start = Clock::now();
    for (int i = 0; i < repetitions; ++i) PwScanDriver(record);
    return std::chrono::duration<double>(Clock::now() - start).count() / repetitions;
}

struct Times {
    std::vector<double> found;
    std::vector<double> gone;
};

// kPlugs plugs and unplugs, each at a random point of the cycle.
Times Measure(Driver& driver, bool withNodes, int* events) {
    Times times;
    for (int i = 0; i < kPlugs; ++i) {
        usleep(static_cast<useconds_t>(rand() % 1000) * 1000);
        auto start = Clock::now();
        driver.Plug(withNodes);
        times.found.push_back(
            std::chrono::duration<double>(WaitForCardEvent(++*events) - start).count());
        usleep(static_cast<useconds_t>(rand() % 1000) * 1000);
        start = Clock::now();
        driver.Unplug(withNodes);
        times.gone.push_back(
            std::chrono::duration<double>(WaitForCardEvent(++*events) - start).count());
    }
    return times;
}

struct Summary {
    double mean, median, min, max;
};

Summary Summarize(std::vector<double> times) {
    std::sort(times.begin(), times.end());
    const size_t n = times.size();
    const double median = n % 2 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2;
    return {std::accumulate(times.begin(), times.end(), 0.0) / n, median, times.front(),
            times.back()};
}

void PlugToFound(benchmark::State& state) {
    Driver driver;
    driver.Plug();
    const double scanWithCard = ScanSeconds(200);
    driver.Unplug();
    const double scanEmpty = ScanSeconds(200);
    const double cycle = kPauseSeconds + std::max(scanWithCard, scanEmpty);

    PwStart();
    PwRegisterListener(&Listener);
    srand(static_cast<unsigned>(getpid()));
    Times watched;
    Times scanned;
    int events = 0;
    for (auto _ : state) {
        watched = Measure(driver, true, &events);
        // The nodes stay from here on: only the regular scan sees a change.
        std::ofstream(driver.Path("/dev/ttyHS0"));
        std::ofstream(driver.Path("/dev/ttyHS2"));
        usleep(600 * 1000);  // let the watch's follow-up scans end
        scanned = Measure(driver, false, &events);
    }
    PwStop();

    const auto report = [cycle](const char* what, const std::vector<double>& times) {
        const Summary s = Summarize(times);
        std::printf(
            "%-20s median %6.1f ms  mean %6.1f ms  min %6.1f ms  max %6.1f ms  "
            "mean/cycle %.2f\n",
            what, s.median * 1e3, s.mean * 1e3, s.min * 1e3, s.max * 1e3, s.mean / cycle);
        return s;
    };
    std::printf("\nscan alone: %.1f us with a card, %.1f us without; cycle %.1f ms\n",
                scanWithCard * 1e6, scanEmpty * 1e6, cycle * 1e3);
    std::printf(
        "over %d plugs; goal: watched plug median <= 150 ms; scan-only mean about 0.5 "
        "cycle\n",
        kPlugs);
    const Summary watchedPlug = report("plug (watched):", watched.found);
    report("unplug (watched):", watched.gone);
    const Summary scannedPlug = report("plug (scan only):", scanned.found);
    const Summary scannedUnplug = report("unplug (scan only):", scanned.gone);
    state.counters["plug_watched_median_ms"] = watchedPlug.median * 1e3;
    state.counters["plug_mean_ms"] = scannedPlug.mean * 1e3;
    state.counters["plug_median_ms"] = scannedPlug.median * 1e3;
    state.counters["unplug_mean_ms"] = scannedUnplug.mean * 1e3;
    state.counters["plug_mean_per_cycle"] = scannedPlug.mean / cycle;
}

BENCHMARK(PlugToFound)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
