// SPDX-License-Identifier: GPL-2.0-or-later
// One prepared SQLite statement, finalised by scope.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>

class Database;

class Statement {
  public:
    Statement(Database& db, const char* sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Parameters count from 1, as in SQLite.
    Statement& Bind(int parameter, std::int64_t value);
    Statement& Bind(int parameter, const std::string& value);
    // True while there is a row; false when done.
    bool Step();
    // Runs a statement without a result row.
    void Run();
    void Reset();

    std::int64_t Int(int column) const;
    std::string Text(int column) const;

  private:
    Database& db_;
    sqlite3_stmt* statement_ = nullptr;
};
