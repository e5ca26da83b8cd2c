// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/kitectl/display_width.h"

#include <langinfo.h>

#include <cstdlib>
#include <cstring>
#include <cwchar>

namespace {

// The length of the well-formed UTF-8 sequence at text[at] (no overlong
// form, no surrogate, nothing above U+10FFFF) with its code point, or 0.
size_t Utf8Sequence(const std::string& text, size_t at, unsigned* codePoint) {
    // The lambda reads relative to at. Only the first byte is read before the length check at 754.
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[at + i]); };
    const unsigned first = byte(0);
    size_t length = 0;
    unsigned value = 0;
    unsigned lowest = 0;
    // The lead byte fixes the length. C0 and C1 are excluded as always overlong, and F5 and above
    // as past U+10FFFF. For example, E2 82 AC gives 2, then 0x82, then 0x20AC, at length 3.
    if (first >= 0xC2 && first <= 0xDF) {
        length = 2, value = first & 0x1F, lowest = 0x80;
    } else if (first >= 0xE0 && first <= 0xEF) {
        length = 3, value = first & 0x0F, lowest = 0x800;
    } else if (first >= 0xF0 && first <= 0xF4) {
        length = 4, value = first & 0x07, lowest = 0x10000;
    } else {
        return 0;
    }
    if (text.size() - at < length) return 0;
    for (size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return 0;
        value = value << 6 | (byte(i) & 0x3F);
    }
    // Overlong forms fall below lowest: E0 80 80 decodes to 0, under 0x800. Surrogates and values
    // past U+10FFFF fail too.
    if (value < lowest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
    *codePoint = value;
    return length;
}

bool TextIsUtf8() {
    // Any multibyte locale counts as UTF-8. In the plain C locale, glibc reports ANSI_X3.4-1968,
    // and the text is then treated as UTF-8 as well.
    if (MB_CUR_MAX > 1) return true;
    return std::strcmp(nl_langinfo(CODESET), "ANSI_X3.4-1968") == 0;
}

// The C1 controls U+0080 to U+009F. In UTF-8 they are checked as decoded code points; otherwise
// they are checked as raw bytes.
bool IsC1(unsigned value) {
    return value >= 0x80 && value <= 0x9F;
}

}  // namespace

size_t DisplayWidth(const std::string& text) {
    // In a single-byte locale, each byte takes one column.
    if (MB_CUR_MAX == 1) return text.size();
    size_t width = 0;
    std::mbstate_t state{};
    for (size_t at = 0; at < text.size();) {
        wchar_t c = 0;
        const size_t length = std::mbrtowc(&c, text.data() + at, text.size() - at, &state);
        if (length == static_cast<size_t>(-1) || length == static_cast<size_t>(-2)) {
            // Invalid, or cut off at the end: one column for the byte, and
            // the next byte starts afresh.
            state = std::mbstate_t{};
            ++width;
            ++at;
            continue;
        }
        // wcwidth gives -1 for a character it cannot print; it still counts as one column.
        const int columns = wcwidth(c);
        width += columns < 0 ? 1 : static_cast<size_t>(columns);
        at += length == 0 ? 1 : length;  // 0: an embedded zero byte
    }
    return width;
}

std::string PadToWidth(const std::string& text, size_t width) {
    const size_t used = DisplayWidth(text);
    // Text wider than width comes back whole, not cut: "ab" padded to 5 becomes "ab" followed by
    // three spaces.
    return used >= width ? text : text + std::string(width - used, ' ');
}

std::string BlankTerminalControls(const std::string& text, bool keepLayout) {
    const bool utf8 = TextIsUtf8();
    std::string out;
    out.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        const auto byte = static_cast<unsigned char>(text[at]);
        if (byte < 0x80) {
            const bool layout = keepLayout && (byte == '\n' || byte == '\t');
            // Each control byte becomes a single space, so the text keeps its length. With
            // keepLayout, newline and tab stay.
            out += (byte < 0x20 && !layout) || byte == 0x7F ? ' ' : text[at];
            ++at;
        } else if (!utf8) {
            out += IsC1(byte) ? ' ' : text[at];
            ++at;
        } else {
            unsigned value = 0;
            const size_t length = Utf8Sequence(text, at, &value);
            // A malformed byte becomes one space, and scanning resumes at the next byte. A
            // two-byte C1 sequence also becomes a single space.
            if (length == 0 || IsC1(value)) {
                out += ' ';
            } else {
                out.append(text, at, length);
            }
            at += length == 0 ? 1 : length;
        }
    }
    return out;
}
