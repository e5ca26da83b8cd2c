// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/compose_counter.h"

#include "kite/kite.h"

// Sets size before the call; a negative library result returns the defaults with valid false, so
// callers check valid before trusting parts or left.
ComposeCount CountComposed(const std::string& hostText) {
    KtSmsMeasure measure = {};
    measure.size = sizeof measure;
    ComposeCount count;
    count.valid = KtMeasureSmsText(hostText.c_str(), KtSmsCodingAuto, &measure) >= 0;
    if (!count.valid) return count;
    count.coding = measure.coding;
    count.units = measure.units;
    count.parts = measure.parts;
    count.left = measure.left;
    return count;
}

// Any coding other than 0 reads as UCS2, e.g. left 1 and parts 2 give "1 character left, 2 parts,
// UCS2".
std::string ComposeCountText(const ComposeCount& count) {
    return std::to_string(count.left) + (count.left == 1 ? " character" : " characters") +
           " left, " + std::to_string(count.parts) + (count.parts == 1 ? " part, " : " parts, ") +
           (count.coding == 0 ? "GSM 7-bit" : "UCS2");
}
