// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/kitectl/archive_keeping.h"

#include <ctime>
#include <vector>

#include "store/card_messages.h"

// Copies what the message commands list or send into the user's message archive. A card listing is
// converted to card messages and kept with the current time, and a sent text becomes a Sent
// message stamped now. Each call opens the default database afresh. A store error becomes a note
// on the output and does not fail the command.
void ArchiveCardListing(Output& out, const SmsJoinedMessage* list, int count) {
    std::vector<CardMessage> listing;
    // The conversion runs before the database is opened, so a store error never interrupts it.
    for (int i = 0; i < count; ++i) listing.push_back(FromJoined(list[i]));
    try {
        Database db(DefaultDatabasePath());
        MessageArchive archive(db);
        KeepCardListing(archive, listing, std::time(nullptr));
    } catch (const StoreError& error) {
        out.Note(std::string("The messages are not archived: ") + error.what());
    }
}

void ArchiveSent(Output& out, const std::string& number, const std::string& text) {
    SeenMessage message;
    message.direction = MessageDirection::Sent;
    message.number = number;
    message.sentAt = std::time(nullptr);
    message.text = text;
    try {
        Database db(DefaultDatabasePath());
        MessageArchive archive(db);
        // The send time also serves as the time the message is kept.
        archive.Keep(message, message.sentAt);
    } catch (const StoreError& error) {
        out.Note(std::string("The message is not archived: ") + error.what());
    }
}
