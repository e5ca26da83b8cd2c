// SPDX-License-Identifier: LGPL-2.1-or-later
#include "kite/text/quoted_text.h"

#include <cstring>

#include "kite/text/gsm_charset.h"
#include "kite/text/host_text.h"
#include "kite/text/quoted_field.h"

namespace GSM {

namespace {

constexpr char kQuote = '"';
constexpr int kEscape = 27;
constexpr int kFirstPrintableCode = 0x20;

// The code a host character is sent as between quotes, or -1 to leave it
// out: one without a GSM form, one that needs the escape, one whose code is
// a control the card would act on.
int QuotedCommandCode(char first, const HostChar& host) {
    if (host.bytes != 1) return host.valid ? QuotedFieldCode(host.unicode) : -1;
    int isExtension = 0;
    const int code = HostCharToGsm(first, &isExtension);
    return code < kFirstPrintableCode || isExtension ? -1 : code;
}

}  // namespace

int ReceivedTextCapacity(int count) {
    if (count <= 0) return 0;
    return CurrentHostCharsetTable().multibyte ? count * HostCharsetTable::kMaxForm : count;
}

int ConvertReceivedText(const char* bytes, int count, char* out) {
    const HostCharsetTable& table = CurrentHostCharsetTable();
    int written = 0;
    int inQuotes = 0;
    int escaped = 0;
    for (int i = 0; i < count; ++i) {
        const char c = bytes[i];
        if (c == kQuote) {
            inQuotes = !inQuotes;
            escaped = 0;
            out[written++] = c;
            continue;
        }
        if (!inQuotes) {
            out[written++] = c;
            continue;
        }
        const int code = static_cast<unsigned char>(c) & 0x7F;
        if (code == kEscape) {
            escaped = 1;
            continue;
        }
        const int length = table.gsmToHostLength[escaped][code];
        if (length > 0) std::memcpy(out + written, table.gsmToHostText[escaped][code], length);
        written += length;
        escaped = 0;
    }
    return written;
}

int ConvertCommandText(const char* text, char* out, int capacity, int* inQuotes) {
    const std::size_t total = std::strlen(text);
    int written = 0;
    for (std::size_t at = 0; at < total && written < capacity - 1;) {
        const char c = text[at];
        // The card ends a line, and a quoted field left open with it, at CR;
        // a line feed between quotes is a control like any other.
        if (c == '\r') *inQuotes = 0;
        if (c == kQuote) {
            *inQuotes = !*inQuotes;
            // The closing quote is copied; the opening one goes through the
            // alphabet like the text it opens.
            if (!*inQuotes) {
                out[written++] = c;
                ++at;
                continue;
            }
        }
        if (!*inQuotes) {
            out[written++] = c;
            ++at;
            continue;
        }
        // Inside quotes a character may take several host bytes.
        const HostChar host = NextHostChar(text + at, total - at);
        at += host.bytes;
        const int code = QuotedCommandCode(c, host);
        if (code >= 0) out[written++] = static_cast<char>(code);
    }
    return written;
}

}  // namespace GSM
