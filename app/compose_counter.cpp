#include "app/compose_counter.h"

#include "kite/text/gsm_charset.h"

namespace {

constexpr int kSingleGsm = 160, kPartGsm = 153;
constexpr int kSingleUcs2 = 70, kPartUcs2 = 67;

}  // namespace

ComposeCount CountComposed(const std::string& hostText) {
    ComposeCount count;
    int septets = 0;
    bool gsm = true;
    for (const char c : hostText) {
        int extension = 0;
        if (HostCharToGsm(c, &extension) < 0) {
            gsm = false;
            break;
        }
        septets += extension ? 2 : 1;
    }
    count.coding = gsm ? 0 : 2;
    count.units = gsm ? septets : static_cast<int>(hostText.size());
    const int single = gsm ? kSingleGsm : kSingleUcs2;
    const int part = gsm ? kPartGsm : kPartUcs2;
    if (count.units <= single) {
        count.parts = 1;
        count.left = single - count.units;
    } else {
        count.parts = (count.units + part - 1) / part;
        count.left = count.parts * part - count.units;
    }
    return count;
}

std::string ComposeCountText(const ComposeCount& count) {
    return std::to_string(count.left) + (count.left == 1 ? " character" : " characters") +
           " left, " + std::to_string(count.parts) + (count.parts == 1 ? " part, " : " parts, ") +
           (count.coding == 0 ? "GSM 7-bit" : "UCS2");
}
