// SPDX-License-Identifier: LGPL-2.1-or-later
// The library's numbering of stored messages.
//
// The two newer card platforms count their message storage as the library
// does; the older cards count from 1, so the library's index is theirs
// minus 1. Every command that takes an index and every index read from the
// card goes through these two functions.
#pragma once

#include "kite/device/card_types.h"

namespace GSM {

// The index to put on the command line. 64 bits, so that any int the
// caller passes has its card form (the card refuses what it does not have).
long long CardStorageIndex(const CardFacts& card, int libraryIndex);

// The library's index of an index the card reported (never negative: the
// answer readers take digits only).
int LibraryStorageIndex(const CardFacts& card, int cardIndex);

}  // namespace GSM
