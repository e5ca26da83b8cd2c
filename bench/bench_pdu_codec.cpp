// SPDX-License-Identifier: GPL-2.0-or-later
// Decodes and encodes per second on one core, for typical message shapes.
// After the library's figures it times gammu's decoder (python3-gammu) on
// the same PDUs, when it is installed, for comparison.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "kite/sms/pdu_decoder.h"
#include "kite/sms/pdu_encoder.h"
#include "kite/sms/sms_address.h"
#include "pdu_samples.h"

extern char** environ;

namespace {

void BM_DecodePdu(benchmark::State& state) {
    const Sample& sample = Samples()[state.range(0)];
    const int length = TpduLength(sample.pdu);
    state.SetLabel(sample.name);
    for (auto _ : state) {
        SmsMessage m = DecodePdu(sample.pdu.c_str(), length);
        benchmark::DoNotOptimize(m);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DecodePdu)->DenseRange(0, 5);

void BM_EncodeSubmit(benchmark::State& state) {
    SmsMessage m;
    m.number = "+49 (171) 555-1234";
    m.serviceCenter = ParseAddressText("+491710760000");
    m.coding = static_cast<int>(state.range(0));
    const int textLength = static_cast<int>(state.range(1));
    std::memset(m.text, 'x', textLength);
    state.SetLabel(std::string(m.coding == 0   ? "7bit"
                               : m.coding == 1 ? "8bit"
                                               : "ucs2") +
                   "/" + std::to_string(textLength));
    for (auto _ : state) {
        int length = 0;
        KtString pdu = EncodeSubmit(m, &length);
        benchmark::DoNotOptimize(pdu);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EncodeSubmit)->Args({0, 10})->Args({0, 160})->Args({1, 140})->Args({2, 70});

// gammu's decoder on the same PDUs, timed inside one python process.
void TimeGammu() {
    const char* python = "/usr/bin/python3";
    if (access(python, X_OK) != 0) return;
    std::string script =
        "import sys, time\n"
        "try:\n"
        "    import gammu\n"
        "except ImportError:\n"
        "    sys.exit(3)\n"
        "for name, pdu in zip(sys.argv[1::2], sys.argv[2::2]):\n"
        "    data = bytes.fromhex(pdu)\n"
        "    n = 20000\n"
        "    start = time.perf_counter()\n"
        "    for _ in range(n):\n"
        "        gammu.DecodePDU(data)\n"
        "    elapsed = time.perf_counter() - start\n"
        "    print('gammu DecodePDU %-16s %10.0f decodes/s' % (name, n / elapsed))\n";
    std::vector<std::string> args = {python, "-c", script};
    for (const Sample& s : Samples()) {
        args.push_back(s.name);
        args.push_back(s.pdu);
    }
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::fflush(stdout);
    pid_t pid = 0;
    if (posix_spawn(&pid, python, nullptr, nullptr, argv.data(), environ) != 0) return;
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 3) {
        std::printf("gammu: python3-gammu is not installed; no comparison\n");
    }
}

}  // namespace

int main(int argc, char** argv) {
    // The character-type locale of the run: --locale=NAME (bench.sh runs C,
    // C.UTF-8 and a single-byte one); by default a single-byte locale, as
    // on the target. A missing locale fails the run instead of timing
    // another one.
    std::string locale = "de_DE@euro";
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--locale=", 9) == 0) {
            locale = argv[i] + 9;
        } else {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    if (std::setlocale(LC_CTYPE, locale.c_str()) == nullptr) {
        std::printf("failed: the locale %s is not installed\n", locale.c_str());
        return 1;
    }
    benchmark::AddCustomContext("locale", locale);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    TimeGammu();
    return 0;
}
