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
        // 2: the data plan's use. A session's bytes are what it moved so
        // far; ended_at stays NULL until it ends (or forever after a crash).
        // The markers are the start of the period whose warning was shown
        // and of the period in which the user allowed more than the cap.
        "CREATE TABLE sessions ("
        "  id INTEGER PRIMARY KEY,"
        "  started_at INTEGER NOT NULL,"
        "  ended_at INTEGER,"
        "  network TEXT NOT NULL,"
        "  roaming INTEGER NOT NULL,"
        "  received INTEGER NOT NULL,"
        "  sent INTEGER NOT NULL);"
        "CREATE INDEX sessions_start ON sessions(started_at, roaming);"
        "CREATE TABLE usage_settings ("
        "  id INTEGER PRIMARY KEY CHECK (id = 1),"
        "  billing_day INTEGER NOT NULL,"
        "  volume INTEGER NOT NULL,"
        "  warning_percent INTEGER NOT NULL,"
        "  hard_cap INTEGER NOT NULL,"
        "  warned_period INTEGER NOT NULL DEFAULT 0,"
        "  allowed_period INTEGER NOT NULL DEFAULT 0);",
    };
    return steps;
}
