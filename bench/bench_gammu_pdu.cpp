// SPDX-License-Identifier: GPL-2.0-or-later
// The peer's codec doing the same work as bench_pdu_codec: libgammu's C
// interface decodes the same PDUs and encodes the same submit messages, one
// core, in the same run. Only built where libgammu-dev is installed.
#include <benchmark/benchmark.h>
#include <gammu.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "pdu_samples.h"

namespace {

// Reads the hex two digits at a time, so an odd trailing digit is dropped: "0A1" gives the single
// byte 0x0A. std::stoi throws if a pair is not hex.
std::vector<unsigned char> Bytes(const std::string& hex) {
    std::vector<unsigned char> bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes.push_back(static_cast<unsigned char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    }
    return bytes;
}

void BM_GammuDecodePdu(benchmark::State& state) {
    // DenseRange(0, 5) runs this with indices 0 to 5, so Samples() must hold at least six entries.
    const Sample& sample = Samples()[state.range(0)];
    const std::vector<unsigned char> bytes = Bytes(sample.pdu);
    state.SetLabel(sample.name);
    GSM_Debug_Info* debug = GSM_GetGlobalDebug();
    GSM_SMSMessage sms;
    for (auto _ : state) {
        // Reset before every call, so each pass decodes from the same starting state instead of
        // one left by the pass before.
        size_t position = 0;
        const GSM_Error error =
            GSM_DecodePDUFrame(debug, &sms, bytes.data(), bytes.size(), &position, TRUE);
        if (error != ERR_NONE) {
            state.SkipWithError("libgammu refused the PDU");
            break;
        }
        // Keeps the decoded message in use, so the decode call cannot be dropped as dead code.
        benchmark::DoNotOptimize(sms);
    }
    // Counting one item per iteration makes the report show decodes per second.
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GammuDecodePdu)->DenseRange(0, 5);

// The same shapes as BM_EncodeSubmit: coding and text length.
void BM_GammuEncodeSubmit(benchmark::State& state) {
    // range(0) picks the coding (0 is 7-bit, 1 is 8-bit, anything else UCS-2) and range(1) the
    // text length. The label reads like "7bit/160".
    const int coding = static_cast<int>(state.range(0));
    const int textLength = static_cast<int>(state.range(1));
    state.SetLabel(std::string(coding == 0   ? "7bit"
                               : coding == 1 ? "8bit"
                                             : "ucs2") +
                   "/" + std::to_string(textLength));
    GSM_SMSMessage sms;
    GSM_SetDefaultSMSData(&sms);
    sms.PDU = SMS_Submit;
    sms.Class = -1;
    // The length 13 matches both numbers, each 13 characters long.
    EncodeUnicode(sms.Number, "+491715551234", 13);
    EncodeUnicode(sms.SMSC.Number, "+491710760000", 13);
    sms.SMSC.Location = 0;
    sms.SMSC.Validity.Format = SMS_Validity_NotAvailable;
    const std::string text(textLength, 'x');
    // 8-bit text is copied in as raw bytes, while the other codings go in through EncodeUnicode.
    // In both branches Length is the character count.
    if (coding == 1) {
        sms.Coding = SMS_Coding_8bit;
        std::memcpy(sms.Text, text.data(), text.size());
        sms.Length = textLength;
    } else {
        sms.Coding =
            coding == 0 ? SMS_Coding_Default_No_Compression : SMS_Coding_Unicode_No_Compression;
        EncodeUnicode(sms.Text, text.c_str(), text.size());
        sms.Length = textLength;
    }
    GSM_Debug_Info* debug = GSM_GetGlobalDebug();
    unsigned char buffer[400];
    for (auto _ : state) {
        int length = 0;
        const GSM_Error error =
            GSM_EncodeSMSFrame(debug, &sms, buffer, PHONE_SMSSubmit, &length, TRUE);
        if (error != ERR_NONE) {
            state.SkipWithError("libgammu could not encode the message");
            break;
        }
        benchmark::DoNotOptimize(buffer);
    }
    state.SetItemsProcessed(state.iterations());
}
// These are the same four shapes as BM_EncodeSubmit: 10 and 160 characters in 7-bit, 140 in 8-bit
// and 70 in UCS-2. The last three each fill one message.
BENCHMARK(BM_GammuEncodeSubmit)->Args({0, 10})->Args({0, 160})->Args({1, 140})->Args({2, 70});

}  // namespace

BENCHMARK_MAIN();
