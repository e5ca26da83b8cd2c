// sms: a message written, listed, read, sent from the store, sent directly
// and deleted, all through the simulated card's message store.
#include <gtest/gtest.h>

#include "kitectl/kitectl_fixture.h"

namespace {

class KitectlSms : public KitectlTest {};

TEST_F(KitectlSms, RoundTripThroughTheCardsStore) {
    HoldCard();
    const KitectlResult write = Run({"--json", "sms", "write", "+49 (30) 123-456", "Hello there"});
    ASSERT_EQ(write.status, 0) << write.err;
    ASSERT_TRUE(Contains(write.out, "{\"index\":")) << write.out;
    const std::string index =
        write.out.substr(write.out.find(':') + 1, write.out.find('}') - write.out.find(':') - 1);
    ASSERT_EQ(sim.Snapshot().sms.messages.size(), 1u);
    EXPECT_EQ(sim.Snapshot().sms.messages.begin()->second.status, 2);

    const KitectlResult list = Run({"sms", "list"});
    EXPECT_EQ(list.status, 0) << list.err;
    EXPECT_TRUE(Contains(list.out, "unsent  +4930123456")) << list.out;
    EXPECT_TRUE(Contains(list.out, "Hello there")) << list.out;

    const KitectlResult read = Run({"--json", "sms", "read", index});
    EXPECT_EQ(read.status, 0) << read.err;
    EXPECT_TRUE(Contains(read.out, "\"number\":\"+4930123456\"")) << read.out;
    EXPECT_TRUE(Contains(read.out, "\"text\":\"Hello there\"")) << read.out;

    EXPECT_EQ(Run({"sms", "send-stored", index}).status, 0);
    EXPECT_EQ(sim.Snapshot().sms.sent.size(), 1u);

    // The text of a new message from standard input.
    const KitectlResult send = Run({"sms", "send", "5550001", "--report"}, "Second one\n");
    EXPECT_EQ(send.status, 0) << send.err;
    EXPECT_EQ(sim.Snapshot().sms.sent.size(), 2u);

    EXPECT_EQ(Run({"--json", "sms", "storage"}).out, "{\"used\":1,\"total\":20}\n");
    EXPECT_TRUE(Contains(Run({"sms", "smsc"}).out, "+491710760000"));
    EXPECT_EQ(Run({"sms", "delete", index}).status, 0);
    EXPECT_TRUE(sim.Snapshot().sms.messages.empty());
    EXPECT_EQ(Run({"sms", "list"}).out, "No messages.\n");
}

TEST_F(KitectlSms, RefusalsOfTheCardAndOfTheInput) {
    const KitectlResult missing = Run({"sms", "read", "7"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_TRUE(Contains(missing.err, "reading message 7 failed: 0x8402")) << missing.err;
    const KitectlResult tooLong = Run({"sms", "send", "5550001"}, std::string(161, 'x'));
    EXPECT_EQ(tooLong.status, 2);
    EXPECT_TRUE(Contains(tooLong.err, "a message holds at most 160")) << tooLong.err;
    sim.Edit([](cardsim::CardState& s) { s.sms.sendFailure = 38; });
    const KitectlResult refused = Run({"sms", "send", "5550001", "hi"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_TRUE(Contains(refused.err, "0x84020026 (message service error (+CMS ERROR) 38)"))
        << refused.err;
}

}  // namespace
