// SPDX-License-Identifier: GPL-2.0-or-later
// Every message the program sees, kept once: read from the card, delivered
// directly, or sent. A long message is one row; when its parts arrive one by
// one they are joined as they come. The same message seen again (same
// number, time stamp, reference and text) is the row it already has. Each
// Keep is committed (on the disk) when it returns.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "store/database.h"

enum class MessageDirection { Received = 0, Sent = 1 };

// A whole message, or as much of a long one as is at hand.
struct SeenMessage {
    MessageDirection direction = MessageDirection::Received;
    std::string number;
    std::int64_t sentAt = 0;  // service centre's time stamp, or when sent
    int reference = 0;        // of a long message's parts; 0 for a plain one
    int partCount = 1;
    bool complete = true;  // every part's text is in text
    std::string text;
};

// One part of a long message that arrived alone.
struct SeenPart {
    MessageDirection direction = MessageDirection::Received;
    std::string number;
    std::int64_t sentAt = 0;
    int reference = 0;
    int partNumber = 1;  // from 1
    int partCount = 1;
    std::string text;
};

struct ArchivedMessage {
    std::int64_t id = 0;
    MessageDirection direction = MessageDirection::Received;
    std::string number;
    std::int64_t sentAt = 0;
    int reference = 0;
    int partCount = 1;
    bool complete = true;
    std::string text;
    // The card's storage indexes of its parts when it is also on the card.
    std::vector<int> cardIndexes;

    bool OnCard() const { return !cardIndexes.empty(); }
};

class MessageArchive {
  public:
    explicit MessageArchive(Database& db) : db_(db) {}

    // The row id of the message, made or found.
    std::int64_t Keep(const SeenMessage& message, std::int64_t now);
    std::int64_t KeepPart(const SeenPart& part, std::int64_t now);

    // Forgets a message.
    void Remove(std::int64_t id);

    // What the card holds now: (row id, storage indexes); every other mark
    // goes.
    void MarkOnCard(const std::vector<std::pair<std::int64_t, std::vector<int>>>& onCard);

    // Newest first (by time stamp, then by arrival).
    std::vector<ArchivedMessage> Newest(int limit, int skip = 0);
    // Messages whose text or number holds words as typed (without regard to
    // case for Latin letters), newest first; all of them when words is empty.
    // A limit below 0 is none.
    std::vector<ArchivedMessage> Search(const std::string& words, int limit = -1);
    std::int64_t Count();

  private:
    std::int64_t FindSame(const SeenMessage& message);
    std::int64_t AddPart(std::int64_t id, const SeenPart& part);
    std::vector<ArchivedMessage> Select(const std::string& where, const std::string& pattern,
                                        int limit, int skip);

    Database& db_;
};
