// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/ussd_answer.h"

#include "app/compose_counter.h"

namespace {

// What KtAnswerUssd takes.
constexpr int kMaxUssdAnswer = 160;

}  // namespace

UssdAnswerCheck CheckUssdAnswerText(const std::string& hostText) {
    // The compose counter's reading: GSM 7-bit only when every character
    // has an exact GSM form, its places counted as the card sends them.
    const ComposeCount count = CountComposed(hostText);
    if (!count.valid || count.coding != 0) return UssdAnswerCheck::NotGsm;
    if (count.units > kMaxUssdAnswer) return UssdAnswerCheck::TooLong;
    return UssdAnswerCheck::Fits;
}
