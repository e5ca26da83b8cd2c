// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/kitectl/display_width.h"

#include <cstdlib>
#include <cwchar>

size_t DisplayWidth(const std::string& text) {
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
        const int columns = wcwidth(c);
        width += columns < 0 ? 1 : static_cast<size_t>(columns);
        at += length == 0 ? 1 : length;  // 0: an embedded zero byte
    }
    return width;
}

std::string PadToWidth(const std::string& text, size_t width) {
    const size_t used = DisplayWidth(text);
    return used >= width ? text : text + std::string(width - used, ' ');
}
