// SPDX-License-Identifier: GPL-2.0-or-later
// What the library costs while nothing happens: the Communicator waiting
// for messages (one idle tick a second) and the card monitor scanning the
// driver's files, with and without a card. Figures are printed, never
// asserted. Goal: at most 0.05% of one core and 3 wake-ups a second.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "kite/communicator/communicator.h"

namespace {

namespace fs = std::filesystem;

constexpr auto kWindow = std::chrono::seconds(10);

// A device with nothing going on: disconnected, so the idle tick only asks.
class IdleDevice : public GSM::CommunicatorClient {
  public:
    int CurrentDeviceState() override { return 0; }
    int CurrentConnectionState() override { return 0; }
    bool CommandPortUsable() override { return true; }
    void RequestExit(int) override {}
    void HandlePdpContextChange(int, int) override {}
    void HandlePacketSwitchedRegistration(int) override {}
    void RunEdgeQuery() override {}
    void RunHsdpaQuery() override {}
    int PollWanCallState(int) override { return 0; }
    void HandleWanCallState(int, int) override {}
    void HandleCardEvent(int) override {}
};

// A private driver tree under KITE_ROOT, optionally with a card in it.
std::string MakeDriverRoot(bool withCard) {
    char pattern[] = "/tmp/kite-bench-XXXXXX";
    std::string root = mkdtemp(pattern);
    fs::create_directories(root + "/proc/vyn/devices");
    fs::create_directories(root + "/dev");
    if (withCard) {
        std::ofstream(root + "/dev/ttyHS0");
        std::ofstream(root + "/dev/ttyHS2");
        std::ofstream(root + "/proc/vyn/devices/ttyHS0") << "Application\n";
        std::ofstream(root + "/proc/vyn/devices/ttyHS2") << "Modem\n";
        std::ofstream(root + "/proc/vyn/devices/vyn0") << "Network\n";
    }
    setenv("KITE_ROOT", root.c_str(), 1);
    return root;
}

struct Usage {
    double cpuSeconds;
    long switches;
};

Usage ReadUsage() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const double cpu = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 +
                       usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6;
    return Usage{cpu, usage.ru_nvcsw + usage.ru_nivcsw};
}

void IdleLibrary(benchmark::State& state) {
    const bool withCard = state.range(0) != 0;
    const std::string root = MakeDriverRoot(withCard);
    IdleDevice device;
    GSM::Communicator communicator;
    communicator.SetClient(&device);
    if (communicator.Initialize(nullptr, nullptr, nullptr) != KtSuccess) {
        state.SkipWithError("the Communicator did not start");
        return;
    }
    // Past the start-up and the first scan.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    double cpuShare = 0;
    double wakeups = 0;
    for (auto _ : state) {
        const Usage before = ReadUsage();
        const auto start = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(kWindow);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const Usage after = ReadUsage();
        cpuShare = 100.0 * (after.cpuSeconds - before.cpuSeconds) / seconds;
        // The measuring thread's own sleep is one switch.
        wakeups = (after.switches - before.switches - 1) / seconds;
    }
    communicator.Shutdown();
    communicator.SetClient(nullptr);
    fs::remove_all(root);
    state.counters["cpu_percent_of_core"] = cpuShare;
    state.counters["wakeups_per_s"] = wakeups;
    std::printf("\n%-22s cpu %.4f%% of a core (goal <= 0.05%%), %.2f wake-ups/s (goal <= 3)\n",
                withCard ? "idle, card present:" : "idle, no card:", cpuShare, wakeups);
}

BENCHMARK(IdleLibrary)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
