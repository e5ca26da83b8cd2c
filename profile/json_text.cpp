// SPDX-License-Identifier: GPL-2.0-or-later
#include "profile/json_text.h"

#include <cstdio>

std::string JsonQuoteUtf8(const std::string& text) {
    std::string out = "\"";
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (byte < 0x20 || byte == 0x7F) {
                    char escaped[8];
                    std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
                    out += escaped;
                } else if (byte == 0xC2 && i + 1 < text.size() &&
                           static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
                    // A C1 control (U+0080 to U+009F): valid JSON as it is,
                    // but a terminal showing the JSON would act on it.
                    char escaped[8];
                    std::snprintf(escaped, sizeof escaped, "\\u%04x",
                                  static_cast<unsigned char>(text[++i]));
                    out += escaped;
                } else {
                    // All other bytes, including the rest of multi-byte UTF-8, pass through
                    // unchanged.
                    out += c;
                }
        }
    }
    return out + "\"";
}
