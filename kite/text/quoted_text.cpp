#include "kite/text/quoted_text.h"

#include "kite/text/gsm_charset.h"

namespace GSM {

namespace {

constexpr char kQuote = '"';
constexpr int kEscape = 27;

}  // namespace

int ConvertReceivedText(const char* bytes, int count, char* out) {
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
        const int host = GsmToHostChar(code, escaped);
        escaped = 0;
        if (host >= 0) out[written++] = static_cast<char>(host);
    }
    return written;
}

int ConvertCommandText(const char* text, char* out, int capacity, int* inQuotes) {
    int written = 0;
    for (const char* p = text; *p != '\0' && written < capacity - 1; ++p) {
        const char c = *p;
        if (c == '\n') *inQuotes = 0;
        if (c == kQuote) {
            *inQuotes = !*inQuotes;
            // The closing quote is copied; the opening one goes through the
            // alphabet like the text it opens.
            if (!*inQuotes) {
                out[written++] = c;
                continue;
            }
        }
        if (!*inQuotes) {
            out[written++] = c;
            continue;
        }
        int isExtension = 0;
        const int code = HostCharToGsm(c, &isExtension);
        if (code < 0) continue;
        if (isExtension) out[written++] = static_cast<char>(kEscape);
        out[written++] = static_cast<char>(code);
    }
    return written;
}

}  // namespace GSM
