// SPDX-License-Identifier: LGPL-2.1-or-later
#include "kite/sms/sms_packers.h"

#include <cstdio>
#include <cstring>

#include "kite/frame/log.h"
#include "kite/frame/result.h"
#include "kite/sms/pdu_hex.h"
#include "kite/text/host_text.h"

namespace SMS {

namespace {

// Logs bytes as "%02x " in lines of 64, each line starting with the label.
void LogDump(const char* label, const char* bytes, int count) {
    constexpr int kPerLine = 64;
    // 16 bytes for the label, three characters ("%02x ") for each of at most 64 bytes, and one for
    // the terminator.
    char line[16 + 3 * kPerLine + 1];
    for (int start = 0; start < count; start += kPerLine) {
        int n = std::snprintf(line, sizeof line, "%s", label);
        for (int i = start; i < count && i < start + kPerLine; ++i) {
            n += std::snprintf(line + n, sizeof line - n, "%02x ",
                               static_cast<unsigned char>(bytes[i]));
        }
        KtLogText(KtLogInfo, line);
    }
}

}  // namespace

// bitPosition_ counts the bits already held in the accumulator, here the zero fill bits that bring
// the text to a septet boundary after the header: 6 header octets are 48 bits, 48 % 7 = 6, so (7 -
// 6) % 7 = 1 fill bit; 7 header octets need none.
Packer7bit::Packer7bit(HexWriter* writer, int headerOctets)
    : Packer(writer), bitPosition_((7 - (8 * headerOctets) % 7) % 7) {}

Packer7bit::~Packer7bit() {
    // Only 1 to 6 pending bits still need an octet. At 0 nothing is held, and at 7 the lone last
    // code was already written by Pack.
    if (bitPosition_ < 1 || bitPosition_ > 6) return;
    try {
        writer_->Octet(accumulator_ & 0xFF);
    } catch (KtResult) {
        // A full writer already failed the PDU; a destructor cannot report it.
    }
}

void Packer7bit::Pack(const char* codes, int count) {
    if (codes == nullptr) return;
    int i = 0;
    while (i < count) {
        if (bitPosition_ == 0) {
            accumulator_ = codes[i++] & 0x7F;
            bitPosition_ = 7;
        }
        if (i < count) {
            // The next code goes above the bits already held; each round writes exactly one octet
            // and shifts it out. Eight codes from position 0 give seven octets and end at position
            // 0.
            accumulator_ |= (codes[i++] & 0x7F) << bitPosition_;
            --bitPosition_;
        }
        writer_->Octet(accumulator_ & 0xFF);
        accumulator_ >>= 8;
    }
}

void Packer8bit::Pack(const char* text, int count) {
    if (text == nullptr) KtThrow(KtErrorInvalidArgument);
    const int length = static_cast<int>(std::strlen(text));
    if (length == 0) return;
    // count is capped at the text's length, so no byte past the terminator is read.
    if (count > length) count = length;
    const bool logging = KtIsLogging();
    if (logging) {
        KtLog(KtLogInfo, "Kt: Input Unicode SMS string (%d characters):", length);
        // The whole input is dumped first, then only the count bytes actually written.
        LogDump("16-bit: ", text, length);
    }
    for (int i = 0; i < count; ++i) writer_->Octet(static_cast<unsigned char>(text[i]));
    if (logging) {
        KtLog(KtLogInfo, "Kt: Output 8-bit SMS string (%d characters):", count);
        LogDump("8-bit: ", text, count);
    }
}

void Packer16bit::Pack(const char* text, int count) {
    if (text == nullptr) KtThrow(KtErrorInvalidArgument);
    const std::size_t length = std::strlen(text);
    std::size_t at = 0;
    // count counts characters, not bytes, and the loop also stops at the end of the text.
    for (int i = 0; i < count && at < length; ++i) {
        const HostChar c = NextHostChar(text + at, length - at);
        at += c.bytes;
        // One unit a character: a character outside the basic plane has
        // no UCS2 value either.
        const int unicode = c.valid && c.unicode >= 0 && c.unicode <= 0xFFFF ? c.unicode : 0xFFFF;
        // High octet first: U+00E9 becomes 00 then E9.
        writer_->Octet(unicode >> 8);
        writer_->Octet(unicode);
    }
}

}  // namespace SMS
