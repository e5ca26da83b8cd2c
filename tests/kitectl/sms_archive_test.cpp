// SPDX-License-Identifier: GPL-2.0-or-later
// The message archive through kitectl against the simulated card: what is
// listed and sent is kept, searched and exported; moving messages off the
// card deletes them only once their rows are on the disk, and a kill at
// either side of that commit loses nothing.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdio>

#include "kite/sms/pdu_encoder.h"
#include "kitectl/kitectl_fixture.h"
#include "store/message_archive.h"

namespace {

std::string StoredPart(int part, int parts, const char* text) {
    SmsMessage message;
    message.number = "+4917155501";
    message.concatenation = {0x33, parts, part, 0, 0};
    std::snprintf(message.text, sizeof message.text, "%s", text);
    int length = 0;
    return EncodeSubmit(message, &length).CStr();
}

class KitectlArchive : public KitectlTest {
  protected:
    std::string DatabasePath() const {
        return HostPath("data/wayfarerlink-connect/records.sqlite");
    }
    std::vector<ArchivedMessage> Archived() {
        Database db(DatabasePath());
        return MessageArchive(db).Newest(-1);
    }
    // A long message in two places and a plain one.
    void FillCard() {
        sim.Edit([](cardsim::CardState& s) {
            s.sms.messages[3] = {3, StoredPart(2, 2, "world")};
            s.sms.messages[1] = {3, StoredPart(1, 2, "Hello ")};
            s.sms.messages[2] = {3, StoredPart(1, 1, "Plain one")};
        });
    }
};

}  // namespace

TEST_F(KitectlArchive, ListedAndSentMessagesAreKeptOnceSearchedAndExported) {
    HoldCard();
    FillCard();
    ASSERT_EQ(Run({"sms", "list"}).status, 0);
    ASSERT_EQ(Run({"sms", "list"}).status, 0);  // seen again: kept once
    ASSERT_EQ(Run({"sms", "send", "5550001", "On my way"}).status, 0);

    const KitectlResult list = Run({"--json", "sms", "archive", "list"});
    ASSERT_EQ(list.status, 0) << list.err;
    const std::vector<ArchivedMessage> rows = Archived();
    ASSERT_EQ(rows.size(), 3u) << list.out;
    EXPECT_EQ(rows[0].text, "On my way");  // the newest: sent now, the stored ones carry no time
    EXPECT_FALSE(rows[0].OnCard());
    EXPECT_TRUE(Contains(list.out, "\"on_card\":[1,3]")) << list.out;
    EXPECT_TRUE(Contains(list.out, "\"text\":\"Hello world\"")) << list.out;

    const KitectlResult search = Run({"sms", "archive", "search", "WORLD"});
    EXPECT_EQ(search.status, 0) << search.err;
    EXPECT_TRUE(Contains(search.out, "Hello world")) << search.out;
    EXPECT_FALSE(Contains(search.out, "Plain one")) << search.out;

    const KitectlResult csv = Run({"sms", "archive", "export", "--csv"});
    EXPECT_EQ(csv.status, 0) << csv.err;
    EXPECT_EQ(csv.out.rfind("id,direction,number,time,parts,complete,on_card,text\r\n", 0), 0u)
        << csv.out;
    EXPECT_TRUE(Contains(csv.out, ",sent,+4917155501,,2,yes,1 3,Hello world\r\n")) << csv.out;
    const KitectlResult json = Run({"sms", "archive", "export"});
    EXPECT_EQ(json.out.rfind("[\n  {\"id\": ", 0), 0u) << json.out;
}

TEST_F(KitectlArchive, MovedOffTheCardIntoTheArchive) {
    FillCard();
    const KitectlResult move = Run({"sms", "move-off"});
    ASSERT_EQ(move.status, 0) << move.err;
    EXPECT_EQ(move.out, "2 messages moved off the card into the archive.\n");
    EXPECT_TRUE(sim.Snapshot().sms.messages.empty());
    EXPECT_EQ(Archived().size(), 2u);
}

// Killed after the commit, while the card has not answered the delete: the
// message is in the archive and still on the card.
TEST_F(KitectlArchive, KilledBetweenTheCommitAndTheDelete) {
    sim.Edit([](cardsim::CardState& s) { s.sms.messages[2] = {3, StoredPart(1, 1, "Keep me")}; });
    sim.Script("AT+CMGD=*", {}, "");  // recorded, never answered
    KitectlProcess move({"sms", "move-off"}, Options());
    ASSERT_TRUE(sim.WaitForCommand("AT+CMGD=*", 30000)) << move.Err();
    move.Signal(SIGKILL);
    EXPECT_NE(move.Wait(10000), 0);  // killed (or, starved past the waits, refused)
    EXPECT_EQ(sim.Snapshot().sms.messages.size(), 1u);
    const std::vector<ArchivedMessage> rows = Archived();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].text, "Keep me");
}

// Killed before the commit (another writer holds the file): nothing was
// deleted from the card, nothing half-written is in the archive.
TEST_F(KitectlArchive, KilledBeforeTheCommit) {
    sim.Edit([](cardsim::CardState& s) { s.sms.messages[2] = {3, StoredPart(1, 1, "Keep me")}; });
    Database other(DatabasePath());
    {
        WriteTransaction holding(other);
        KitectlProcess move({"sms", "move-off"}, Options());
        ASSERT_TRUE(sim.WaitForCommand("AT+CMGL=*", 30000)) << move.Err();
        move.Signal(SIGKILL);
        EXPECT_NE(move.Wait(10000), 0);  // killed (or, starved past the waits, refused)
    }
    EXPECT_EQ(sim.CountCommands("AT+CMGD=*"), 0);
    EXPECT_EQ(sim.Snapshot().sms.messages.size(), 1u);
    EXPECT_TRUE(Archived().empty());
}

TEST_F(KitectlArchive, ADamagedArchiveIsASentenceAndTheCardKeepsItsMessages) {
    FillCard();
    ASSERT_EQ(Run({"sms", "archive"}).status, 0);  // made
    FILE* file = std::fopen(DatabasePath().c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fputs("not a database at all", file);
    std::fclose(file);
    const KitectlResult move = Run({"sms", "move-off"});
    EXPECT_EQ(move.status, 1);
    EXPECT_TRUE(
        Contains(move.err, "is not a database of Wayfarerlink Connect; it is left as it is"))
        << move.err;
    EXPECT_EQ(sim.Snapshot().sms.messages.size(), 3u);
    const KitectlResult list = Run({"sms", "list"});  // works on, with a note
    EXPECT_EQ(list.status, 0);
    EXPECT_TRUE(Contains(list.err, "The messages are not archived: ")) << list.err;
    EXPECT_TRUE(Contains(list.out, "Hello world")) << list.out;
}
