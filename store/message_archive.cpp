// SPDX-License-Identifier: GPL-2.0-or-later
#include "store/message_archive.h"

#include <cstdlib>

#include "store/statement.h"

namespace {

// The column order is what Select reads by index 0 to 8. The LEFT JOIN keeps messages that have no
// on_card row.
constexpr char kColumns[] =
    "SELECT m.id, m.direction, m.number, m.sent_at, m.reference, m.part_count, m.complete,"
    " m.text, c.indexes FROM messages m LEFT JOIN on_card c ON c.message_id = m.id";

// {3, 7, 12} becomes "3,7,12", and an empty list becomes an empty string. IndexesOf reads this
// form back.
std::string IndexText(const std::vector<int>& indexes) {
    std::string text;
    for (const int index : indexes) {
        if (!text.empty()) text += ',';
        text += std::to_string(index);
    }
    return text;
}

// "3,7,12" gives {3, 7, 12}, and an empty string gives none. A trailing comma adds nothing, and a
// field atoi cannot read gives 0.
std::vector<int> IndexesOf(const std::string& text) {
    std::vector<int> indexes;
    size_t start = 0;
    while (start < text.size()) {
        size_t comma = text.find(',', start);
        if (comma == std::string::npos) comma = text.size();
        indexes.push_back(std::atoi(text.substr(start, comma - start).c_str()));
        start = comma + 1;
    }
    return indexes;
}

// words as a LIKE pattern that matches them anywhere, % and _ taken as such.
std::string Anywhere(const std::string& words) {
    std::string pattern = "%";
    for (const char c : words) {
        if (c == '%' || c == '_' || c == '\\') pattern += '\\';
        pattern += c;
    }
    return pattern + "%";
}

}  // namespace

std::int64_t MessageArchive::Keep(const SeenMessage& message, std::int64_t now) {
    // The transaction holds the lookup and the insert together, so two writers cannot both miss
    // the row and each insert it.
    WriteTransaction transaction(db_);
    std::int64_t id = FindSame(message);
    if (id == 0) {
        Statement insert(db_,
                         "INSERT INTO messages(direction, number, sent_at, reference, part_count,"
                         " complete, text, archived_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
        insert.Bind(1, static_cast<std::int64_t>(message.direction))
            .Bind(2, message.number)
            .Bind(3, message.sentAt)
            .Bind(4, message.reference)
            .Bind(5, message.partCount)
            .Bind(6, message.complete ? 1 : 0)
            .Bind(7, message.text)
            .Bind(8, now)
            .Run();
        id = sqlite3_last_insert_rowid(db_.Handle());
    }
    transaction.Commit();
    return id;
}

// The row of the same message: the same text, or for a long message the
// same one with fewer or more of its parts (the row keeps the fuller text).
std::int64_t MessageArchive::FindSame(const SeenMessage& message) {
    Statement same(db_,
                   "SELECT id, complete, text FROM messages WHERE number = ? AND sent_at = ?"
                   " AND reference = ? AND part_count = ? AND direction = ?");
    same.Bind(1, message.number)
        .Bind(2, message.sentAt)
        .Bind(3, message.reference)
        .Bind(4, message.partCount)
        .Bind(5, static_cast<std::int64_t>(message.direction));
    while (same.Step()) {
        const std::int64_t id = same.Int(0);
        const bool complete = same.Int(1) != 0;
        const std::string text = same.Text(2);
        if (text == message.text) return id;
        if (message.reference == 0 || (complete && message.complete)) continue;
        if (message.complete || (!complete && message.text.size() > text.size())) {
            Statement fuller(db_, "UPDATE messages SET text = ?, complete = ? WHERE id = ?");
            fuller.Bind(1, message.text).Bind(2, message.complete ? 1 : 0).Bind(3, id).Run();
        }
        return id;
    }
    return 0;
}

std::int64_t MessageArchive::KeepPart(const SeenPart& part, std::int64_t now) {
    // A single-part message has no reference to group by. It is kept whole, with reference 0 and
    // complete set.
    if (part.partCount <= 1) {
        SeenMessage whole;
        whole.direction = part.direction;
        whole.number = part.number;
        whole.sentAt = part.sentAt;
        whole.text = part.text;
        return Keep(whole, now);
    }
    WriteTransaction transaction(db_);
    const auto bindMessage = [&](Statement& statement) {
        statement.Bind(1, static_cast<std::int64_t>(part.direction))
            .Bind(2, part.number)
            .Bind(3, part.reference)
            .Bind(4, part.partCount)
            .Bind(5, part.partNumber);
    };
    Statement seen(db_,
                   "SELECT m.id FROM messages m JOIN parts p ON p.message_id = m.id"
                   " WHERE m.direction = ? AND m.number = ? AND m.reference = ?"
                   " AND m.part_count = ? AND p.part_number = ? AND p.sent_at = ? AND p.text = ?");
    bindMessage(seen);
    seen.Bind(6, part.sentAt).Bind(7, part.text);
    // This exact part is already stored. Returning here leaves the transaction uncommitted, so its
    // destructor rolls it back, and nothing is written.
    if (seen.Step()) return seen.Int(0);

    // The newest message of these parts that still waits for this one.
    Statement waiting(db_,
                      "SELECT m.id FROM messages m WHERE m.direction = ? AND m.number = ?"
                      " AND m.reference = ? AND m.part_count = ? AND m.complete = 0"
                      " AND EXISTS (SELECT 1 FROM parts p WHERE p.message_id = m.id)"
                      " AND NOT EXISTS (SELECT 1 FROM parts p WHERE p.message_id = m.id"
                      " AND p.part_number = ?) ORDER BY m.sent_at DESC, m.id DESC LIMIT 1");
    bindMessage(waiting);
    std::int64_t id = waiting.Step() ? waiting.Int(0) : 0;
    // The new row starts empty and incomplete; AddPart sets its text, completeness and time from
    // the parts.
    if (id == 0) {
        Statement insert(db_,
                         "INSERT INTO messages(direction, number, sent_at, reference, part_count,"
                         " complete, text, archived_at) VALUES (?, ?, ?, ?, ?, 0, '', ?)");
        insert.Bind(1, static_cast<std::int64_t>(part.direction))
            .Bind(2, part.number)
            .Bind(3, part.sentAt)
            .Bind(4, part.reference)
            .Bind(5, part.partCount)
            .Bind(6, now)
            .Run();
        id = sqlite3_last_insert_rowid(db_.Handle());
    }
    AddPart(id, part);
    transaction.Commit();
    return id;
}

std::int64_t MessageArchive::AddPart(std::int64_t id, const SeenPart& part) {
    Statement insert(
        db_, "INSERT INTO parts(message_id, part_number, sent_at, text) VALUES (?, ?, ?, ?)");
    insert.Bind(1, id).Bind(2, part.partNumber).Bind(3, part.sentAt).Bind(4, part.text).Run();
    // The message is its parts so far, in order; its time the first one's.
    Statement join(db_,
                   "UPDATE messages SET"
                   " text = (SELECT group_concat(text, '') FROM"
                   "   (SELECT text FROM parts WHERE message_id = ?1 ORDER BY part_number)),"
                   " complete = ((SELECT count(*) FROM parts WHERE message_id = ?1) = part_count),"
                   " sent_at = (SELECT min(sent_at) FROM parts WHERE message_id = ?1)"
                   " WHERE id = ?1");
    join.Bind(1, id).Run();
    return id;
}

void MessageArchive::Remove(std::int64_t id) {
    WriteTransaction transaction(db_);
    Statement remove(db_, "DELETE FROM messages WHERE id = ?");
    remove.Bind(1, id).Run();
    transaction.Commit();
}

void MessageArchive::MarkOnCard(
    const std::vector<std::pair<std::int64_t, std::vector<int>>>& onCard) {
    WriteTransaction transaction(db_);
    // The whole table is cleared first, in the same transaction as the new marks, so rows missing
    // from onCard lose their mark.
    db_.Execute("DELETE FROM on_card");
    Statement insert(db_, "INSERT OR REPLACE INTO on_card(message_id, indexes) VALUES (?, ?)");
    for (const auto& [id, indexes] : onCard) {
        insert.Bind(1, id).Bind(2, IndexText(indexes)).Run();
        // Reset lets the prepared insert be bound and run again for the next entry.
        insert.Reset();
    }
    transaction.Commit();
}

std::vector<ArchivedMessage> MessageArchive::Newest(int limit, int skip) {
    return Select("", "", limit, skip);
}

std::vector<ArchivedMessage> MessageArchive::Search(const std::string& words, int limit) {
    // Empty words skip the filter and list every message.
    if (words.empty()) return Select("", "", limit, 0);
    // ?1 appears twice, so the one pattern bound in Select serves both the text and the number.
    return Select(" WHERE m.text LIKE ?1 ESCAPE '\\' OR m.number LIKE ?1 ESCAPE '\\'",
                  Anywhere(words), limit, 0);
}

std::int64_t MessageArchive::Count() {
    Statement count(db_, "SELECT count(*) FROM messages");
    return count.Step() ? count.Int(0) : 0;
}

std::vector<ArchivedMessage> MessageArchive::Select(const std::string& where,
                                                    const std::string& pattern, int limit,
                                                    int skip) {
    const std::string sql =
        std::string(kColumns) + where + " ORDER BY m.sent_at DESC, m.id DESC LIMIT ?2 OFFSET ?3";
    Statement rows(db_, sql.c_str());
    // Newest passes no pattern and its SQL has no ?1, so nothing is bound there. Anywhere never
    // returns an empty pattern, so Search always binds.
    if (!pattern.empty()) rows.Bind(1, pattern);
    rows.Bind(2, limit).Bind(3, skip);
    std::vector<ArchivedMessage> messages;
    while (rows.Step()) {
        ArchivedMessage message;
        message.id = rows.Int(0);
        message.direction = static_cast<MessageDirection>(rows.Int(1));
        message.number = rows.Text(2);
        message.sentAt = rows.Int(3);
        message.reference = static_cast<int>(rows.Int(4));
        message.partCount = static_cast<int>(rows.Int(5));
        message.complete = rows.Int(6) != 0;
        message.text = rows.Text(7);
        // Parsed back from the comma-separated text of on_card; an empty text gives no indexes,
        // and OnCard is then false.
        message.cardIndexes = IndexesOf(rows.Text(8));
        messages.push_back(std::move(message));
    }
    return messages;
}
