// SPDX-License-Identifier: GPL-2.0-or-later
// Which stored places 'sms delete' empties. A long message is stored as
// parts, one place each, and listed joined under its first part's index;
// deleting one part would leave the others as an incomplete message.
#pragma once

#include <vector>

#include "kite/kite_types.h"

// The storage indexes of every stored part of the message that index
// belongs to, in part order (index alone for a single-part message); with
// onePart just index. Empty when no listed message has a part at index.
std::vector<int> IndexesToDelete(const SmsJoinedMessage* list, int count, int index, bool onePart);
