// SPDX-License-Identifier: GPL-2.0-or-later
// Which places 'sms delete' empties: all parts of a long message, or one.
#include "tools/kitectl/message_parts.h"

#include <gtest/gtest.h>

namespace {

TEST(MessageParts, IndexesToDelete) {
    // A single message at 2, a long one stored out of order (parts at 6, 4,
    // 5), and an incomplete one of which parts at 8 and 9 are stored.
    const std::int32_t single[] = {2};
    const std::int32_t whole[] = {6, 4, 5};
    const std::int32_t partial[] = {8, 9};
    SmsJoinedMessage list[3] = {};
    list[0].partsStored = 1;
    list[0].indexes = single;
    list[1].partsStored = 3;
    list[1].indexes = whole;
    list[2].partsStored = 2;
    list[2].indexes = partial;

    struct Case {
        int index;
        bool onePart;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {2, false, {2}},       {2, true, {2}}, {6, false, {6, 4, 5}}, {4, false, {6, 4, 5}},
        {5, false, {6, 4, 5}}, {4, true, {4}}, {9, false, {8, 9}},    {9, true, {9}},
        {3, false, {}},        {7, true, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IndexesToDelete(list, 3, c.index, c.onePart), c.expected)
            << c.index << (c.onePart ? " --part" : "");
    }
    EXPECT_TRUE(IndexesToDelete(nullptr, 0, 0, false).empty());
}

}  // namespace
