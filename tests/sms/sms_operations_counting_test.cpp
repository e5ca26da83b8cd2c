// SPDX-License-Identifier: GPL-2.0-or-later
// Storage indexes on the card kinds that count differently: every command
// that takes an index gets the card's number, every index the card reports
// comes back in the library's counting.
#include <gtest/gtest.h>

#include <algorithm>

#include "kite/sms/pdu_encoder.h"
#include "sms_operations_card.h"

namespace {

using sms_test::kDeliver;
using sms_test::Outgoing;

struct CardKind {
    const char* name;
    int platform;
    // 0 for platforms whose store counts from 0 like the library, 1 for those counting from 1.
    int offset;  // card index minus library index
};

class SmsStorageCounting : public sms_test::SmsCard,
                           public ::testing::WithParamInterface<CardKind> {};

TEST_P(SmsStorageCounting, IndexesGoOutAndComeBackInEachCardsCounting) {
    const CardKind kind = GetParam();
    ASSERT_NO_FATAL_FAILURE(Ready(kind.platform));
    // The store counts from 0 on the cards that count like the library.
    sim.Edit([&](cardsim::CardState& s) { s.sms.firstIndex = kind.offset; });
    const std::string submit =
        EncodeSubmit(MessageFromRecord(Outgoing("+4917", "stored")), nullptr).CStr();
    // Library places 0, 1 and 4 are filled, with statuses 1, 0 and 2; places 2 and 3 stay free.
    Store(0 + kind.offset, 1, kDeliver);
    Store(1 + kind.offset, 0, kDeliver);
    Store(4 + kind.offset, 2, submit);

    SmsRecord* list = nullptr;
    int count = 0;
    ASSERT_EQ(KtListSmsMessages(&list, &count), 0);
    ASSERT_EQ(count, 3);
    const int indexes[] = {0, 1, 4};
    const int statuses[] = {1, 0, 2};
    const int kinds[] = {SmsKindDeliver, SmsKindDeliver, SmsKindSubmit};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(list[i].stored, 1);
        // Each card index comes back minus the offset, so on an offset-1 card, card place 5 is
        // listed as 4.
        EXPECT_EQ(list[i].index, indexes[i]);
        EXPECT_EQ(list[i].status, statuses[i]);
        EXPECT_EQ(list[i].kind, kinds[i]);
    }
    EXPECT_STREQ(list[2].text, "stored");
    KtFreeMemory(list);

    SmsRecord record;
    ASSERT_EQ(KtReadSmsMessage(0, &record), 0);
    EXPECT_EQ(record.index, 0) << "the index as the caller gave it";
    EXPECT_STREQ(record.text, "How are you?");

    // The lowest free place is the third.
    SmsRecord written = Outgoing("+4917", "written");
    ASSERT_EQ(KtWriteSmsMessage(&written), 0);
    // Places 0 and 1 are taken, so the write takes library place 2, which is card place 2 plus the
    // offset.
    EXPECT_EQ(written.index, 2);
    ASSERT_EQ(sim.Snapshot().sms.messages.count(2 + kind.offset), 1u);

    ASSERT_EQ(KtSendStoredSmsMessage(written.index), 0);
    EXPECT_EQ(sim.Snapshot().sms.sent.back(), sim.Snapshot().sms.messages.at(2 + kind.offset).pdu);
    ASSERT_EQ(KtDeleteSmsMessage(written.index), 0);
    EXPECT_EQ(sim.Snapshot().sms.messages.count(2 + kind.offset), 0u);

    std::vector<std::string> indexCommands;
    for (const std::string& command : MessageCommands()) {
        // The write command carries a length and not an index, and the data line carries no index
        // either, so both are left out.
        if (command.rfind("AT+CMGW=", 0) != 0 && command.rfind("PDU:", 0) != 0) {
            indexCommands.push_back(command);
        }
    }
    const std::string third = std::to_string(2 + kind.offset);
    // Listing all messages uses 4, read asks for library 0 as card index offset, and send-stored
    // and delete use card index 2 + offset: AT+CMSS=3 on a card of offset 1.
    EXPECT_EQ(indexCommands,
              (std::vector<std::string>{"AT+CMGL=4", "AT+CMGR=" + std::to_string(kind.offset),
                                        "AT+CMSS=" + third, "AT+CMGD=" + third}));
}

INSTANTIATE_TEST_SUITE_P(CardKinds, SmsStorageCounting,
                         ::testing::Values(CardKind{"Platform2", 2, 0}, CardKind{"Platform3", 3, 0},
                                           CardKind{"Platform1", 1, 1},
                                           CardKind{"Platform0", 0, 1}),
                         [](const ::testing::TestParamInfo<CardKind>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
