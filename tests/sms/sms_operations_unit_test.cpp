// SPDX-License-Identifier: GPL-2.0-or-later
// The pure parts of the message functions: the storage counting of each
// card kind and the list that is handed out whole or not at all.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>

#include "kite/device/sms_storage_index.h"
#include "kite/frame/result.h"
#include "kite/sms/sms_record_list.h"

namespace {

GSM::CardFacts Card(int cardState, int platform) {
    GSM::CardFacts card;
    card.present = true;
    card.cardState = cardState;
    card.platform = platform;
    return card;
}

TEST(SmsStorageIndex, NewerPlatformsCountLikeTheLibraryOthersFromOne) {
    struct Row {
        const char* name;
        GSM::CardFacts card;
        long long offset;  // card index minus library index
    };
    const Row rows[] = {
        {"platform 2", Card(3, 2), 0},
        {"platform 3", Card(3, 3), 0},
        {"platform 1", Card(3, 1), 1},
        {"platform 0", Card(3, 0), 1},
        // Platform 3 counts only for a card in the present state.
        {"platform 3, other card state", Card(4, 3), 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        for (int library : {0, 6, -1}) {
            EXPECT_EQ(GSM::CardStorageIndex(row.card, library), library + row.offset);
            EXPECT_EQ(GSM::LibraryStorageIndex(row.card, library + static_cast<int>(row.offset)),
                      library);
        }
    }
}

TEST(SmsStorageIndex, TheLargestIndexHasACardFormToo) {
    EXPECT_EQ(GSM::CardStorageIndex(Card(3, 1), INT_MAX), INT_MAX + 1LL);
}

// ---- SmsRecordList -------------------------------------------------------------------

int gAllocationsLeft = 0;

// malloc until the budget of allocations is used up, then nothing.
void* LimitedMalloc(std::size_t size) {
    if (gAllocationsLeft <= 0) return nullptr;
    --gAllocationsLeft;
    return std::malloc(size);
}

TEST(SmsRecordList, GrowsKeepingTheRecordsAndHandsOutOneBlock) {
    SmsRecordList list;
    for (int i = 0; i < 5; ++i) {
        SmsRecord& record = list.Grow();
        EXPECT_EQ(record.index, 0) << "a new record starts zeroed";
        record.index = 10 + i;
    }
    int count = -1;
    SmsRecord* records = list.Release(&count);
    ASSERT_EQ(count, 5);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(records[i].index, 10 + i);
    EXPECT_EQ(list.Count(), 0);
    std::free(records);  // what KtFreeMemory does
}

TEST(SmsRecordList, AnEmptyListIsNull) {
    SmsRecordList list;
    int count = -1;
    EXPECT_EQ(list.Release(&count), nullptr);
    EXPECT_EQ(count, 0);
}

TEST(SmsRecordList, RunningOutOfMemoryKeepsWhatWasCollectedForTheOwnerToRelease) {
    gAllocationsLeft = 2;
    SmsRecordList list(&LimitedMalloc);
    list.Grow().index = 1;
    list.Grow().index = 2;
    try {
        list.Grow();
        FAIL() << "the third record cannot be allocated";
    } catch (KtResult code) {
        EXPECT_EQ(code, KtErrorOutOfMemory);
    }
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Records()[1].index, 2);
    // The destructor releases the two records (the leak checker watches).
}

}  // namespace
