// SPDX-License-Identifier: GPL-2.0-or-later
#include "store/message_archive.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "store/archive_export.h"
#include "store/card_messages.h"
#include "store/statement.h"
#include "store/store_files.h"

namespace {

// Sets only number, time and text; direction keeps its default, which the "sent, not received"
// case changes to Sent.
SeenMessage Received(const std::string& number, std::int64_t sentAt, const std::string& text) {
    SeenMessage message;
    message.number = number;
    message.sentAt = sentAt;
    message.text = text;
    return message;
}

// Every part shares number "+4917155501" and reference 77, so KeepPart joins them into one
// message; partNumber and partCount place each text.
SeenPart Part(int number, int count, std::int64_t sentAt, const std::string& text) {
    SeenPart part;
    part.number = "+4917155501";
    part.sentAt = sentAt;
    part.reference = 77;
    part.partNumber = number;
    part.partCount = count;
    part.text = text;
    return part;
}

class Archive : public ::testing::Test {
  protected:
    PrivateFolder folder;
    Database db{folder.File("records.sqlite")};
    MessageArchive archive{db};
};

}  // namespace

// The five cases differ from the first message in direction, number, time or text, or not at all.
// Only "again" returns the first id, so Count is 1 + 4 = 5.
TEST_F(Archive, TheSameMessageIsKeptOnce) {
    // Rows: the message, then what is and is not the same message.
    struct Case {
        const char* what;
        SeenMessage message;
        bool same;
    };
    const SeenMessage first = Received("+4917155501", 1700000000, "Hello");
    SeenMessage sent = first;
    sent.direction = MessageDirection::Sent;
    const Case cases[] = {
        {"again", first, true},
        {"other text", Received("+4917155501", 1700000000, "Hello!"), false},
        {"other time", Received("+4917155501", 1700000001, "Hello"), false},
        {"other number", Received("+4917155502", 1700000000, "Hello"), false},
        {"sent, not received", sent, false},
    };
    // The second argument to Keep is 1 here and 2 for the cases; it does not change which messages
    // count as the same.
    const std::int64_t id = archive.Keep(first, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::int64_t again = archive.Keep(c.message, 2);
        EXPECT_EQ(again == id, c.same);
    }
    EXPECT_EQ(archive.Count(), 5);
}

TEST_F(Archive, PartsArrivingAloneAreJoinedInOrder) {
    // Parts arrive out of order: 2, then 2 again, then 1. The text is assembled by part number,
    // not arrival, and stays incomplete until part 3.
    const std::int64_t id = archive.KeepPart(Part(2, 3, 1700000010, "lazy "), 1);
    EXPECT_EQ(archive.KeepPart(Part(2, 3, 1700000010, "lazy "), 1), id);  // the same part again
    EXPECT_EQ(archive.KeepPart(Part(1, 3, 1700000005, "The quick fox jumps over the "), 1), id);
    std::vector<ArchivedMessage> rows = archive.Newest(10);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_FALSE(rows[0].complete);
    EXPECT_EQ(rows[0].text, "The quick fox jumps over the lazy ");
    EXPECT_EQ(archive.KeepPart(Part(3, 3, 1700000020, "dog."), 1), id);
    rows = archive.Newest(10);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_TRUE(rows[0].complete);
    EXPECT_EQ(rows[0].text, "The quick fox jumps over the lazy dog.");
    // sentAt is taken from part 1 even though part 2 was stored first.
    EXPECT_EQ(rows[0].sentAt, 1700000005);  // the first part's time
    EXPECT_EQ(rows[0].partCount, 3);
    // The same reference later again is a new message once the first is whole.
    EXPECT_NE(archive.KeepPart(Part(1, 3, 1800000000, "Another "), 1), id);
    EXPECT_EQ(archive.Count(), 2);
}

// The first listing shows a half message at index 4 and a plain one at 7. The second listing shows
// the same message whole at indexes 4 and 5. The id stays, the text is replaced by the fuller one,
// and the indexes are updated. The plain message, absent from the second listing, is no longer
// marked as on the card.
TEST_F(Archive, TheCardsJoinedListingKeepsTheFullerTextAndMarksWhatIsOnTheCard) {
    CardMessage half;
    half.message = Received("+4917155501", 1700000000, "The quick fox ");
    half.message.reference = 12;
    half.message.partCount = 2;
    half.message.complete = false;
    half.indexes = {4};
    CardMessage plain{Received("+4917155509", 1700000100, "Plain"), {7}};
    const std::vector<std::int64_t> ids = KeepCardListing(archive, {half, plain}, 1);
    CardMessage whole = half;
    whole.message.text = "The quick fox jumps.";
    whole.message.complete = true;
    whole.indexes = {4, 5};
    EXPECT_EQ(KeepCardListing(archive, {whole}, 2)[0], ids[0]);
    const std::vector<ArchivedMessage> rows = archive.Newest(10);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].text, "Plain");
    EXPECT_FALSE(rows[0].OnCard());  // no longer listed
    EXPECT_EQ(rows[1].text, "The quick fox jumps.");
    EXPECT_EQ(rows[1].cardIndexes, (std::vector<int>{4, 5}));
}

// Newest orders by sentAt descending (300, 200, 100), and Newest(2, 2) returns only the last row.
// Search ignores case and matches numbers by substring. "%" and "_" are taken literally: "0%"
// finds only "10%" and "_" finds nothing. An empty search returns every row.
TEST_F(Archive, NewestFirstAndSearchByTextOrNumber) {
    archive.Keep(Received("+4917155501", 100, "Your balance is 5 EUR"), 1);
    archive.Keep(Received("+4917155502", 300, "Meet at 10% past"), 1);
    archive.Keep(Received("+4930123", 200, "BALANCE low"), 1);
    const auto texts = [](const std::vector<ArchivedMessage>& rows) {
        std::vector<std::string> out;
        for (const ArchivedMessage& row : rows) out.push_back(row.text);
        return out;
    };
    EXPECT_EQ(texts(archive.Newest(2)),
              (std::vector<std::string>{"Meet at 10% past", "BALANCE low"}));
    EXPECT_EQ(texts(archive.Newest(2, 2)), (std::vector<std::string>{"Your balance is 5 EUR"}));
    EXPECT_EQ(texts(archive.Search("balance")),
              (std::vector<std::string>{"BALANCE low", "Your balance is 5 EUR"}));
    EXPECT_EQ(texts(archive.Search("4930")), (std::vector<std::string>{"BALANCE low"}));
    EXPECT_EQ(texts(archive.Search("0%")), (std::vector<std::string>{"Meet at 10% past"}));
    EXPECT_TRUE(archive.Search("_").empty());
    EXPECT_EQ(archive.Search("").size(), 3u);
}

// JSON gives the time in UTC ISO form, or null for a message whose sentAt was never set, escapes
// quotes and newlines, and lists card indexes in an array. CSV ends lines with CRLF, quotes a
// field holding a quote, comma or newline and doubles its quotes, joins indexes with spaces and
// leaves a missing time empty.
TEST(ArchiveExport, JsonAndCsv) {
    ArchivedMessage m;
    m.id = 3;
    m.number = "+49171";
    m.sentAt = 1768465800;  // 2026-01-15 08:30 UTC
    m.text = "Say \"hi\",\nthen go";
    m.cardIndexes = {2, 3};
    ArchivedMessage sent;
    sent.id = 4;
    sent.direction = MessageDirection::Sent;
    sent.number = "123";
    sent.text = "ok";
    EXPECT_EQ(ArchiveJson({m, sent}),
              "[\n"
              "  {\"id\": 3, \"direction\": \"received\", \"number\": \"+49171\", \"time\": "
              "\"2026-01-15T08:30:00Z\", \"parts\": 1, \"complete\": true, \"on_card\": [2, 3], "
              "\"text\": \"Say \\\"hi\\\",\\nthen go\"},\n"
              "  {\"id\": 4, \"direction\": \"sent\", \"number\": \"123\", \"time\": null, "
              "\"parts\": 1, \"complete\": true, \"on_card\": [], \"text\": \"ok\"}\n"
              "]\n");
    EXPECT_EQ(ArchiveJson({}), "[]\n");
    EXPECT_EQ(ArchiveCsv({m, sent}),
              "id,direction,number,time,parts,complete,on_card,text\r\n"
              "3,received,+49171,2026-01-15T08:30:00Z,1,yes,2 3,\"Say \"\"hi\"\",\nthen go\"\r\n"
              "4,sent,123,,1,yes,,ok\r\n");
}

TEST(ArchiveWriters, TwoProgramsWritingAtOnceLoseNothing) {
    PrivateFolder folder;
    const std::string path = folder.File("records.sqlite");
    { Database made(path); }
    constexpr int kEach = 150;
    pid_t writers[2];
    for (int w = 0; w < 2; ++w) {
        writers[w] = fork();
        // fork returns -1 when it cannot start a child.
        ASSERT_GE(writers[w], 0);
        if (writers[w] == 0) {
            try {
                Database db(path);
                MessageArchive archive(db);
                for (int i = 0; i < kEach; ++i) {
                    archive.Keep(
                        Received("+" + std::to_string(w), i, "message " + std::to_string(i)), i);
                }
                // Both also see the same message: kept once.
                archive.Keep(Received("+49", 5, "seen by both"), 0);
            } catch (...) {
                // _exit, not a return, so the child never continues into the parent's test run or
                // its exit handlers. Any exception shows as exit status 1.
                _exit(1);
            }
            _exit(0);
        }
    }
    for (const pid_t writer : writers) {
        int status = 0;
        ASSERT_EQ(waitpid(writer, &status, 0), writer);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    Database db(path);
    MessageArchive archive(db);
    // 150 rows from each child plus the shared message stored once: 2 * 150 + 1.
    EXPECT_EQ(archive.Count(), 2 * kEach + 1);
}

// MoveOffCard stores each card message, then deletes its indexes through the callback. With the
// page count frozen, the 20000-byte message cannot be stored. The first message moves and index 1
// is deleted; the second stays and the outcome names the full disk. With the limit raised, the
// second moves and both 2 and 3 are deleted.
TEST_F(Archive, MovingOffTheCardDeletesOnlyWhatIsKept) {
    std::vector<CardMessage> card = {
        {Received("+1", 10, "first"), {1}},
        {Received("+2", 20, std::string(20000, 'x')), {2, 3}},
    };
    std::vector<int> deleted;
    const auto remove = [&](int index) {
        // Deleted only once its row is in the file.
        EXPECT_GE(archive.Count(), static_cast<std::int64_t>(deleted.size() > 0 ? 2 : 1));
        deleted.push_back(index);
        return true;
    };
    // No room for the second message: the first moves, the second stays.
    Statement pages(db, "PRAGMA page_count");
    ASSERT_TRUE(pages.Step());
    db.Execute(("PRAGMA max_page_count=" + std::to_string(pages.Int(0))).c_str());
    MoveOutcome outcome = MoveOffCard(archive, card, remove, 1);
    EXPECT_EQ(outcome.moved, 1);
    EXPECT_NE(outcome.problem.find("is full"), std::string::npos) << outcome.problem;
    EXPECT_EQ(deleted, (std::vector<int>{1}));
    db.Execute("PRAGMA max_page_count=1000000");
    outcome = MoveOffCard(archive, {card[1]}, remove, 1);
    EXPECT_EQ(outcome.moved, 1);
    EXPECT_TRUE(outcome.problem.empty());
    EXPECT_EQ(deleted, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(archive.Count(), 2);
}
