// SPDX-License-Identifier: GPL-2.0-or-later
#include "store/card_messages.h"

#include "store/store_error.h"

SeenMessage FromRecord(const SmsRecord& record) {
    SeenMessage message;
    // Submit records count as sent, and every other kind as received. Reference and part count
    // keep their defaults.
    message.direction =
        record.kind == SmsKindSubmit ? MessageDirection::Sent : MessageDirection::Received;
    message.number = record.number;
    message.sentAt = record.timestamp;
    message.text = record.text;
    return message;
}

CardMessage FromJoined(const SmsJoinedMessage& joined) {
    CardMessage card;
    card.message = FromRecord(joined.record);
    // A single-part message gets reference 0 and part count 1, whatever the joined fields hold.
    card.message.reference = joined.partCount > 1 ? joined.reference : 0;
    card.message.partCount = joined.partCount > 1 ? joined.partCount : 1;
    card.message.complete = joined.complete != 0;
    // The joined text, when present, replaces the record's own text.
    if (joined.text != nullptr) card.message.text = joined.text;
    // Only the first partsStored entries of indexes are copied.
    for (int i = 0; i < joined.partsStored; ++i) card.indexes.push_back(joined.indexes[i]);
    return card;
}

std::vector<std::int64_t> KeepCardListing(MessageArchive& archive,
                                          const std::vector<CardMessage>& listing,
                                          std::int64_t now) {
    std::vector<std::int64_t> ids;
    std::vector<std::pair<std::int64_t, std::vector<int>>> marks;
    for (const CardMessage& card : listing) {
        ids.push_back(archive.Keep(card.message, now));
        marks.emplace_back(ids.back(), card.indexes);
    }
    // All rows are kept first, then marked in a single call. If Keep throws, no marks are written.
    archive.MarkOnCard(marks);
    return ids;
}

MoveOutcome MoveOffCard(MessageArchive& archive, const std::vector<CardMessage>& messages,
                        const DeleteFromCard& deleteFromCard, std::int64_t now) {
    MoveOutcome outcome;
    for (const CardMessage& card : messages) {
        try {
            archive.Keep(card.message, now);
        } catch (const StoreError& error) {
            // A failed keep stops the move. Earlier messages stay moved, and this one is still
            // whole on the card.
            outcome.problem = error.what();
            return outcome;
        }
        for (const int index : card.indexes) {
            // A refusal stops at that index. Earlier parts of this message may already be gone
            // from the card, its row is in the archive, and moved does not count it.
            if (!deleteFromCard(index)) {
                outcome.problem = "The card did not delete its message at place " +
                                  std::to_string(index) + "; it is kept in both.";
                return outcome;
            }
        }
        ++outcome.moved;
    }
    return outcome;
}
