// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/kitectl/message_parts.h"

std::vector<int> IndexesToDelete(const SmsJoinedMessage* list, int count, int index, bool onePart) {
    // The first listed message with a part at index decides; its parts are read from its first
    // partsStored indexes, and later messages are not looked at.
    for (int m = 0; m < count; ++m) {
        const SmsJoinedMessage& message = list[m];
        const std::vector<int> parts(message.indexes, message.indexes + message.partsStored);
        for (const int part : parts) {
            if (part == index) return onePart ? std::vector<int>{index} : parts;
        }
    }
    return {};
}
