// SPDX-License-Identifier: GPL-2.0-or-later
// The PDUs both codec benchmarks time: ours (bench_pdu_codec) and libgammu's
// (bench_gammu_pdu), so that their figures compare the same work.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "kite/sms/pdu_encoder.h"
#include "kite/sms/sms_address.h"

namespace {

// One benchmark case: a label and the PDU as hexadecimal text, service-centre address included.
struct Sample {
    const char* name;
    std::string pdu;
};

inline int TpduLength(const std::string& pdu) {
    // Two hex digits make one octet; the first octet counts the service-centre octets after it, so
    // it and they are dropped: short_7bit has 72 digits, that is 36 octets, and starts 07, so 36 -
    // 8 = 28. Text shorter than two digits makes std::stoi throw.
    return static_cast<int>(pdu.size()) / 2 - (std::stoi(pdu.substr(0, 2), nullptr, 16) + 1);
}

inline std::string FullSevenBit() {
    SmsMessage m;
    m.number = "+491715551234";
    m.serviceCenter = ParseAddressText("+491710760000");
    // The text is filled with 160 septets, the most one unsplit 7-bit message holds.
    std::memset(m.text, 'x', 160);
    return EncodeSubmit(m, nullptr).CStr();
}

inline const std::vector<Sample>& Samples() {
    // Built once, on the first call, so the encoder runs only then and both benchmarks share the
    // same strings.
    static const std::vector<Sample> samples = {
        {"short_7bit", "07917283010010F5040BC87238880900F10000993092516195800AE8329BFD4697D9EC37"},
        {"extension_7bit",
         "0791947101670000000B916407281553F80000803021412563001D50797A5CD6816A9B3268C30B6F7C1B94"
         "7893DAF436C00D65F302"},
        {"full_7bit_160", FullSevenBit()},
        {"ucs2",
         "0791947101670000000B916407281553F8000880302141256300120047007200FC00DF0065002003"
         "A9002020AC"},
        {"concatenated",
         "0791947101670000400B916407281553F80000803021412563000D050003A70302E6E5F1DB4D06"},
        {"status_report", "079194710167000006420B916407281553F8803021412563408030214135040A00"},
    };
    return samples;
}

}  // namespace
