// How long a card takes to be noticed: the time from the driver's files
// appearing to the card listener being called, over 20 plugs, and its ratio
// to the monitor's scan cycle (two 500 ms pauses plus the scan). Figures are
// printed, never asserted: a plug lands at a random point of the cycle, so
// the mean should be about half a cycle and the worst about one.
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
    void Plug() {
        std::ofstream(root_ + "/dev/ttyHS0");
        std::ofstream(root_ + "/dev/ttyHS2");
        Write("ttyHS0", "Application\n");
        Write("ttyHS2", "Modem\n");
        Write("vyn0", "Network\n");
    }
    void Unplug() {
        for (const char* entry : {"ttyHS0", "ttyHS2", "vyn0"}) {
            fs::remove(root_ + "/proc/vyn/devices/" + entry);
        }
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

void PlugToFound(benchmark::State& state) {
    Driver driver;
    driver.Plug();
    const double scanWithCard = ScanSeconds(200);
    driver.Unplug();
    const double scanEmpty = ScanSeconds(200);
    const double cycle = kPauseSeconds + std::max(scanWithCard, scanEmpty);

    PwStart();
    PwRegisterListener(&Listener);
    std::vector<double> found;
    std::vector<double> gone;
    srand(static_cast<unsigned>(getpid()));
    for (auto _ : state) {
        for (int i = 0; i < kPlugs; ++i) {
            // Land at a random point of the cycle.
            usleep(static_cast<useconds_t>(rand() % 1000) * 1000);
            auto start = Clock::now();
            driver.Plug();
            found.push_back(
                std::chrono::duration<double>(WaitForCardEvent(2 * i + 1) - start).count());
            usleep(static_cast<useconds_t>(rand() % 1000) * 1000);
            start = Clock::now();
            driver.Unplug();
            gone.push_back(
                std::chrono::duration<double>(WaitForCardEvent(2 * i + 2) - start).count());
        }
    }
    PwStop();

    const auto report = [cycle](const char* what, std::vector<double> times) {
        std::sort(times.begin(), times.end());
        const double mean = std::accumulate(times.begin(), times.end(), 0.0) / times.size();
        std::printf(
            "%-8s mean %6.1f ms  min %6.1f ms  max %6.1f ms  mean/cycle %.2f  max/cycle %.2f\n",
            what, mean * 1e3, times.front() * 1e3, times.back() * 1e3, mean / cycle,
            times.back() / cycle);
        return mean;
    };
    std::printf("\nscan alone: %.1f us with a card, %.1f us without; cycle %.1f ms\n",
                scanWithCard * 1e6, scanEmpty * 1e6, cycle * 1e3);
    std::printf("over %d plugs (goal: mean about 0.5 cycle, max about 1 cycle)\n", kPlugs);
    const double meanFound = report("plug:", found);
    const double meanGone = report("unplug:", gone);
    state.counters["plug_mean_ms"] = meanFound * 1e3;
    state.counters["unplug_mean_ms"] = meanGone * 1e3;
    state.counters["plug_mean_per_cycle"] = meanFound / cycle;
}

BENCHMARK(PlugToFound)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
