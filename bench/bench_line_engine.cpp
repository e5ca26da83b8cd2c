// SPDX-License-Identifier: GPL-2.0-or-later
// Bytes per second through the line engine (framing, GSM conversion of
// quoted text, classification against the final results and the card's
// unsolicited table, echo check, queueing) for the answers a session
// really sees. Goal: 50 MB/s or more. Logging is off, as in normal use.
#include <benchmark/benchmark.h>

#include <string>

#include "kite/device/unsolicited_table.h"
#include "kite/transport/modem.h"

namespace {

// The engine with the card's unsolicited table and handlers that only count.
class EngineOnly : public GSM::Modem {
  public:
    ~EngineOnly() override {
        if (IsOpen() || IsRunning()) Close();
    }
    int MatchUnsolicited(const char* text, int length) const override {
        return GSM::MatchUnsolicitedPrefix(text, length);
    }
    int HasSecondLine(int type) const override { return GSM::UnsolicitedHasSecondLine(type); }
    void HandleUnsolicited(GSM::AnswerLine&, int) override { ++handled; }
    void OnDriverReleased() override {}

    long handled = 0;
};

// A full SIM's listing in PDU mode: 255 messages of 140 octets each.
std::string MessageListing() {
    std::string pdu = "07919471000000F0040B919471234567F800002101011200000088";
    while (pdu.size() < 300) pdu += "C8329BFD06DDDF723619";
    std::string stream = "AT+CMGL=4\r\r\n";
    for (int i = 1; i <= 255; ++i) {
        stream += "\r\n+CMGL: " + std::to_string(i) + ",1,,140\r\n" + pdu;
    }
    return stream + "\r\n\r\nOK\r\n";
}

// A network scan with ten operators, quoted names included.
std::string OperatorScan() {
    std::string stream = "AT+COPS=?\r\r\n+COPS: ";
    for (int i = 0; i < 10; ++i) {
        stream += "(" + std::to_string(i % 3 + 1) + ",\"Operator Number " + std::to_string(i) +
                  "\",\"Op" + std::to_string(i) + "\",\"2620" + std::to_string(i) + "\",2),";
    }
    return stream + ",(0,1,3,4),(0,1,2)\r\n\r\nOK\r\n";
}

// Registration, signal, cell and technology reports, as a busy card sends
// them on the move.
std::string UnsolicitedStorm() {
    static const char* const kLines[] = {"+CREG: 1",   "_OSIGQ: 17,99", "+CGREG: 1",
                                         "_OSSYSI: 2", "_OCTI: 3",      "_OEANT: 4",
                                         "RING",       "*MRINFO: 2,0",  "_OGACT: 1,1"};
    std::string stream;
    for (int i = 0; i < 1000; ++i) stream += std::string("\r\n") + kLines[i % 9] + "\r\n";
    return stream;
}

void Run(benchmark::State& state, const std::string& stream) {
    EngineOnly engine;
    for (auto _ : state) {
        for (char c : stream) engine.OnRxChar(c);
        engine.Flush(0);
    }
    benchmark::DoNotOptimize(engine.handled);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(stream.size()));
}

void BM_MessageListing(benchmark::State& state) {
    Run(state, MessageListing());
}
void BM_OperatorScan(benchmark::State& state) {
    Run(state, OperatorScan());
}
void BM_UnsolicitedStorm(benchmark::State& state) {
    Run(state, UnsolicitedStorm());
}
void BM_RealisticMix(benchmark::State& state) {
    Run(state, MessageListing() + OperatorScan() + UnsolicitedStorm());
}

BENCHMARK(BM_MessageListing);
BENCHMARK(BM_OperatorScan);
BENCHMARK(BM_UnsolicitedStorm);
BENCHMARK(BM_RealisticMix);

}  // namespace

BENCHMARK_MAIN();
