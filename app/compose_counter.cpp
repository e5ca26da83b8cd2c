// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/compose_counter.h"

#include <vector>

#include "kite/text/gsm_charset.h"
#include "kite/text/host_text.h"

namespace {

constexpr int kSingleGsm = 160, kPartGsm = 153;
constexpr int kSingleUcs2 = 70, kPartUcs2 = 67;

// The places one character takes: two for a GSM extension character, two
// UTF-16 units for a character beyond the basic plane.
int UnitsOf(const HostChar& c, bool gsm) {
    if (!gsm) return c.valid && c.unicode > 0xFFFF ? 2 : 1;
    int extension = 0;
    UnicodeToGsm(c.unicode, &extension);
    return extension ? 2 : 1;
}

}  // namespace

ComposeCount CountComposed(const std::string& hostText) {
    ComposeCount count;
    const char* text = hostText.c_str();
    count.valid = IsValidHostText(text);
    const bool gsm = count.valid && HostTextFitsGsm(text);
    count.coding = gsm ? 0 : 2;
    std::vector<int> units;
    for (std::size_t at = 0; at < hostText.size();) {
        const HostChar c = NextHostChar(text + at, hostText.size() - at);
        units.push_back(UnitsOf(c, gsm));
        count.units += units.back();
        at += c.bytes;
    }
    const int single = gsm ? kSingleGsm : kSingleUcs2;
    if (count.units <= single) {
        count.parts = 1;
        count.left = single - count.units;
        return count;
    }
    // Filled in order; a character that does not fit starts the next part.
    const int part = gsm ? kPartGsm : kPartUcs2;
    int last = 0;
    for (const int n : units) {
        if (last + n > part) {
            ++count.parts;
            last = 0;
        }
        last += n;
    }
    count.left = part - last;
    return count;
}

std::string ComposeCountText(const ComposeCount& count) {
    return std::to_string(count.left) + (count.left == 1 ? " character" : " characters") +
           " left, " + std::to_string(count.parts) + (count.parts == 1 ? " part, " : " parts, ") +
           (count.coding == 0 ? "GSM 7-bit" : "UCS2");
}
