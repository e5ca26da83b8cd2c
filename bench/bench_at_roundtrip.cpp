// SPDX-License-Identifier: GPL-2.0-or-later
// One AT command round trip through a pseudo-terminal against a peer that
// answers at once. Every command waits 10 ms before it is written; the
// figure that matters is what the library adds on top of that (goal: a
// median of 0.3 ms or less), printed as the counters median_overhead_ms and
// p90_overhead_ms.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "kite/transport/modem.h"

namespace {

class Link : public GSM::Modem {
  public:
    ~Link() override {
        if (IsOpen() || IsRunning()) Close();
    }
    int MatchUnsolicited(const char*, int) const override { return -1; }
    int HasSecondLine(int) const override { return 0; }
    void HandleUnsolicited(GSM::AnswerLine&, int) override {}
    void OnDriverReleased() override {}
};

// The card: answers "OK" to every line it receives, as soon as it has it.
class InstantCard {
  public:
    InstantCard() {
        char name[256] = {};
        openpty(&master_, &slave_, name, nullptr, nullptr);
        termios raw{};
        tcgetattr(master_, &raw);
        cfmakeraw(&raw);
        tcsetattr(master_, TCSANOW, &raw);
        path_ = name;
        thread_ = std::thread([this] { Run(); });
    }
    ~InstantCard() {
        stop_ = true;
        thread_.join();
        close(master_);
        close(slave_);
    }
    const char* Path() const { return path_.c_str(); }

  private:
    void Run() {
        static const char kAnswer[] = "\r\nOK\r\n";
        while (!stop_) {
            pollfd ready{master_, POLLIN, 0};
            if (poll(&ready, 1, 20) <= 0) continue;
            char chunk[512];
            const ssize_t n = read(master_, chunk, sizeof chunk);
            if (n <= 0) return;
            for (ssize_t i = 0; i < n; ++i) {
                if (chunk[i] == '\r' && write(master_, kAnswer, sizeof kAnswer - 1) < 0) return;
            }
        }
    }

    int master_ = -1;
    int slave_ = -1;
    std::string path_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

void BM_AtRoundTrip(benchmark::State& state) {
    InstantCard card;
    Link link;
    link.Open(card.Path(), 1);
    std::vector<double> overheadMs;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const KtResult rc = link.SendRawCommand("AT", 1000, nullptr, 0);
        const std::chrono::duration<double, std::milli> took =
            std::chrono::steady_clock::now() - start;
        if (rc != 0) {
            state.SkipWithError("the command failed");
            break;
        }
        overheadMs.push_back(took.count() - GSM::Modem::kCommandPauseMs);
    }
    link.Close();
    if (overheadMs.empty()) return;
    std::sort(overheadMs.begin(), overheadMs.end());
    state.counters["median_overhead_ms"] = overheadMs[overheadMs.size() / 2];
    state.counters["p90_overhead_ms"] = overheadMs[overheadMs.size() * 9 / 10];
}

BENCHMARK(BM_AtRoundTrip)->Iterations(300)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
