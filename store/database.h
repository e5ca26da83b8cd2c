// SPDX-License-Identifier: GPL-2.0-or-later
// The user's database: one SQLite file in WAL mode, shared by the desktop
// program and kitectl. Opening it brings its tables to the current schema
// version; a file that is not SQLite, is damaged or was written by a newer
// version is refused with a sentence (StoreError) and left as it is.
// One Database per thread.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>

#include "store/store_error.h"

// "$XDG_DATA_HOME/wayfarerlink-connect/records.sqlite", or below
// "$HOME/.local/share" when XDG_DATA_HOME is unset, empty or relative.
std::string DefaultDatabasePath();

class Database {
  public:
    // How long a writer waits for another one before giving up.
    static constexpr int kBusyMilliseconds = 5000;

    // Opens or creates the file (and its folder) and migrates its schema.
    explicit Database(const std::string& path);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // The schema version the file has (after the migrations).
    int SchemaVersion();
    const std::string& Path() const { return path_; }
    sqlite3* Handle() { return db_; }

    // Runs statements without results.
    void Execute(const char* sql);
    // Throws StoreError with a sentence for a failed SQLite result.
    void Check(int result, const char* doing);
    [[noreturn]] void Fail(int result, const char* doing);

  private:
    void RefuseForeignFile();
    void Migrate();

    std::string path_;
    sqlite3* db_ = nullptr;
};

// A write transaction taken at once (BEGIN IMMEDIATE), so two writers queue
// on the busy time-out instead of failing half-way. Rolled back unless
// committed. A commit is on the disk when Commit returns.
class WriteTransaction {
  public:
    explicit WriteTransaction(Database& db);
    ~WriteTransaction();
    WriteTransaction(const WriteTransaction&) = delete;
    WriteTransaction& operator=(const WriteTransaction&) = delete;
    void Commit();

  private:
    Database& db_;
    bool open_ = true;
};
