// SPDX-License-Identifier: GPL-2.0-or-later
// The card's messages in the archive: what a listing of the card's storage
// or a directly delivered record is as an archived message, and moving
// messages off the card, where a message leaves the card only after its row
// is on the disk.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "kite/kite_types.h"
#include "store/message_archive.h"

// One message of the card's storage and the places its parts take.
struct CardMessage {
    SeenMessage message;
    std::vector<int> indexes;
};

CardMessage FromJoined(const SmsJoinedMessage& joined);
// A record the card delivered without storing it, or a single stored one.
SeenMessage FromRecord(const SmsRecord& record);

// Keeps every listed message and marks them as the card's present content;
// the row ids in the listing's order.
std::vector<std::int64_t> KeepCardListing(MessageArchive& archive,
                                          const std::vector<CardMessage>& listing,
                                          std::int64_t now);

struct MoveOutcome {
    int moved = 0;        // messages kept and deleted from the card
    std::string problem;  // the sentence that stopped the move, empty when none
};

// Deletes a storage index from the card; false when the card refused.
using DeleteFromCard = std::function<bool(int index)>;

// For each message in turn: keep it (committed), then delete its parts from
// the card. A failure to keep it stops the move before its delete; that
// message and the ones after it stay on the card.
MoveOutcome MoveOffCard(MessageArchive& archive, const std::vector<CardMessage>& messages,
                        const DeleteFromCard& deleteFromCard, std::int64_t now);
