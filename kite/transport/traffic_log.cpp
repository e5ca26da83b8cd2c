// SPDX-License-Identifier: LGPL-2.1-or-later
#include "kite/transport/traffic_log.h"

#include <string>

#include "kite/frame/log.h"

namespace {

constexpr int kBytesPerRow = 64;
constexpr int kLargestCount = 65535;

}  // namespace

// Rows hold 64 bytes, each written as two digits and a blank. For example, 130 bytes give three
// rows of 64, 64 and 2 bytes. A count above 65535 logs nothing rather than being cut.
void KtLogHex(const char* data, int count, const char* label) {
    if (data == nullptr || count <= 0 || count > kLargestCount || !KtIsLogging()) return;
    static const char kDigits[] = "0123456789abcdef";
    std::string row;
    for (int start = 0; start < count; start += kBytesPerRow) {
        row.assign(label != nullptr ? label : "");
        for (int i = start; i < count && i < start + kBytesPerRow; ++i) {
            const unsigned char byte = static_cast<unsigned char>(data[i]);
            row += kDigits[byte >> 4];
            row += kDigits[byte & 0x0F];
            row += ' ';
        }
        KtLogText(KtLogInfo, row.c_str());
    }
}

// Each double quote flips the masking and is itself kept, so AT+CPIN="1234" logs as
// AT+CPIN="XXXX". An unmatched quote masks everything after it.
void KtLogMaskedCommand(const char* text) {
    std::string masked(text != nullptr ? text : "");
    bool inQuotes = false;
    for (char& c : masked) {
        if (c == '"') {
            inQuotes = !inQuotes;
        } else if (inQuotes) {
            c = 'X';
        }
    }
    KtLog(KtLogInfo, "Kt: Modem write: [%s]", masked.c_str());
}
