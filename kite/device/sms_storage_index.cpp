// SPDX-License-Identifier: LGPL-2.1-or-later
#include "kite/device/sms_storage_index.h"

namespace GSM {

namespace {

bool CountsLikeTheLibrary(const CardFacts& card) {
    return IsPlatform2(card) || IsPlatform3(card);
}

}  // namespace

long long CardStorageIndex(const CardFacts& card, int libraryIndex) {
    // An older card counts from 1, so library index 0 goes on the command line as 1. The long long
    // addition cannot overflow, even for INT_MAX.
    return CountsLikeTheLibrary(card) ? libraryIndex : libraryIndex + 1LL;
}

int LibraryStorageIndex(const CardFacts& card, int cardIndex) {
    // This reverses CardStorageIndex: index 1 reported by an older card becomes library index 0.
    return CountsLikeTheLibrary(card) ? cardIndex : cardIndex - 1;
}

}  // namespace GSM
