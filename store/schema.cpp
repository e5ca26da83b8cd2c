// SPDX-License-Identifier: GPL-2.0-or-later
#include "store/schema.h"

const std::vector<const char*>& SchemaSteps() {
    static const std::vector<const char*> steps = {
        // 1: the message archive. A message is one row, long ones joined;
        // parts that arrived one by one are kept in parts until all are in.
        // sent_at is the service centre's time stamp (or the time of
        // sending), reference is 0 for a plain message.
        "CREATE TABLE messages ("
        "  id INTEGER PRIMARY KEY,"
        "  direction INTEGER NOT NULL,"
        "  number TEXT NOT NULL,"
        "  sent_at INTEGER NOT NULL,"
        "  reference INTEGER NOT NULL,"
        "  part_count INTEGER NOT NULL,"
        "  complete INTEGER NOT NULL,"
        "  text TEXT NOT NULL,"
        "  archived_at INTEGER NOT NULL);"
        "CREATE INDEX messages_newest ON messages(sent_at DESC, id DESC);"
        "CREATE INDEX messages_same ON messages(number, reference, sent_at);"
        "CREATE TABLE parts ("
        "  message_id INTEGER NOT NULL REFERENCES messages(id) ON DELETE CASCADE,"
        "  part_number INTEGER NOT NULL,"
        "  sent_at INTEGER NOT NULL,"
        "  text TEXT NOT NULL,"
        "  PRIMARY KEY (message_id, part_number));"
        "CREATE TABLE on_card ("
        "  message_id INTEGER PRIMARY KEY REFERENCES messages(id) ON DELETE CASCADE,"
        "  indexes TEXT NOT NULL);",
    };
    return steps;
}
