// SPDX-License-Identifier: GPL-2.0-or-later
// sms: a message written, listed, read, sent from the store, sent directly
// and deleted, all through the simulated card's message store.
#include <gtest/gtest.h>
#include <locale.h>

#include <cstdlib>

#include "kitectl/kitectl_fixture.h"
#include "kitectl/kitectl_locale.h"
#include "support/locale_guard.h"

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
    // A stored message is one part; sending takes long texts (below).
    const KitectlResult tooLong = Run({"sms", "write", "5550001"}, std::string(161, 'x'));
    EXPECT_EQ(tooLong.status, 2);
    EXPECT_TRUE(Contains(tooLong.err, "a message holds at most 160")) << tooLong.err;
    sim.Edit([](cardsim::CardState& s) { s.sms.sendFailure = 38; });
    const KitectlResult refused = Run({"sms", "send", "5550001", "hi"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_TRUE(Contains(refused.err, "0x84020026 (message service error (+CMS ERROR) 38)"))
        << refused.err;
}

// A long message stored as three parts out of order: deleting by any part
// empties every place of it, --part one place, and an index no message has
// is refused as a missing message is.
TEST_F(KitectlSms, DeleteTakesEveryPartOfALongMessage) {
    HoldCard();
    ASSERT_EQ(Run({"sms", "send", "5550001", std::string(400, 'x')}).status, 0);
    const std::vector<std::string> parts = sim.Snapshot().sms.sent;
    ASSERT_EQ(parts.size(), 3u);
    ASSERT_EQ(Run({"sms", "write", "5550002", "Single"}).status, 0);
    ASSERT_EQ(sim.Snapshot().sms.messages.size(), 1u);
    const auto single = sim.Snapshot().sms.messages.begin()->second;
    // Parts 1, 2 and 3 at places 6, 4 and 5; a message of its own at 2.
    auto store = [&] {
        sim.Edit([&](cardsim::CardState& s) {
            s.sms.messages.clear();
            s.sms.messages[2] = single;
            s.sms.messages[6] = {3, parts[0]};
            s.sms.messages[4] = {3, parts[1]};
            s.sms.messages[5] = {3, parts[2]};
        });
    };
    auto places = [&] {
        std::vector<int> indexes;
        for (const auto& entry : sim.Snapshot().sms.messages) indexes.push_back(entry.first);
        return indexes;
    };
    store();
    const KitectlResult whole = Run({"sms", "delete", "4"});
    EXPECT_EQ(whole.status, 0) << whole.err;
    EXPECT_EQ(whole.out, "Message 4 deleted with every part: 6, 4, 5.\n");
    EXPECT_EQ(places(), (std::vector<int>{2}));

    store();
    const KitectlResult one = Run({"--json", "sms", "delete", "4", "--part"});
    EXPECT_EQ(one.status, 0) << one.err;
    EXPECT_TRUE(Contains(one.out, "\"deleted\":[4]")) << one.out;
    EXPECT_EQ(places(), (std::vector<int>{2, 5, 6}));
    const KitectlResult rest = Run({"--json", "sms", "delete", "6"});
    EXPECT_TRUE(Contains(rest.out, "\"deleted\":[6,5]")) << rest.out;
    EXPECT_EQ(places(), (std::vector<int>{2}));

    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"sms", "delete", "9"},
          std::vector<std::string>{"--json", "sms", "delete", "9", "--part"}}) {
        const KitectlResult missing = Run(command);
        EXPECT_EQ(missing.status, 1);
        EXPECT_TRUE(
            Contains(missing.err, "deleting message 9 failed: no stored message has index 9"))
            << missing.err;
        if (command[0] == "--json") {
            EXPECT_TRUE(Contains(missing.out, "\"status\":1")) << missing.out;
        }
    }
    EXPECT_EQ(places(), (std::vector<int>{2}));
}

// "Grüße €" and a long text with a euro sign go out, come back from the
// store joined and unchanged, and JSON stays UTF-8 in a Latin-9 locale.
TEST_F(KitectlSms, TextInEveryLanguageAndLongMessages) {
    KitectlLocale utf8(kUtf8Locale);
    REQUIRE_LOCALE(utf8, kUtf8Locale);
    HoldCard();
    std::string longText;
    for (int i = 0; i < 40; ++i) longText += i == 20 ? "Price: 5€ " : "abcdefghi ";
    for (const std::string& text : {std::string("Grüße €"), longText}) {
        SCOPED_TRACE(text.substr(0, 10));
        sim.Edit([](cardsim::CardState& s) {
            s.sms.sent.clear();
            s.sms.messages.clear();
        });
        const KitectlResult send = Run({"sms", "send", "5550001", text});
        ASSERT_EQ(send.status, 0) << send.err;
        const std::vector<std::string> sent = sim.Snapshot().sms.sent;
        ASSERT_EQ(sent.size(), text.size() > 160 ? 3u : 1u);
        // Stored in reverse order, as a card may keep them.
        sim.Edit([&](cardsim::CardState& s) {
            for (size_t i = 0; i < sent.size(); ++i) s.sms.messages[9 - i] = {3, sent[i]};
        });
        const KitectlResult list = Run({"--json", "sms", "list"});
        EXPECT_EQ(list.status, 0) << list.err;
        EXPECT_TRUE(Contains(list.out, "\"text\":\"" + text + "\"")) << list.out;
        EXPECT_TRUE(Contains(list.out, "\"complete\":true")) << list.out;
        const KitectlResult read = Run({"sms", "read", "9"});
        EXPECT_TRUE(Contains(read.out, text.size() > 160 ? text.substr(0, 153) : text)) << read.out;
    }
    const KitectlResult broken = Run({"sms", "send", "5550001", "Gr\xFC\xDF"});
    EXPECT_EQ(broken.status, 2);
    EXPECT_TRUE(Contains(broken.err, "not valid UTF-8 text")) << broken.err;

    KitectlLocale latin9(kLatin9Locale);
    REQUIRE_LOCALE(latin9, kLatin9Locale);
    const KitectlResult json = Run({"--json", "sms", "list"});
    // The long message in Latin-9 host text, printed as UTF-8.
    EXPECT_TRUE(Contains(json.out, "\"text\":\"" + longText + "\"")) << json.out;
}

}  // namespace
