// SPDX-License-Identifier: GPL-2.0-or-later
#include "store/statement.h"

#include "store/database.h"

// Only the first SQL statement in sql is compiled, as the tail pointer is dropped; any prepare
// error goes to the database's Check.
Statement::Statement(Database& db, const char* sql) : db_(db) {
    db_.Check(sqlite3_prepare_v2(db_.Handle(), sql, -1, &statement_, nullptr), "reading");
}

Statement::~Statement() {
    sqlite3_finalize(statement_);
}

Statement& Statement::Bind(int parameter, std::int64_t value) {
    db_.Check(sqlite3_bind_int64(statement_, parameter, value), "reading");
    return *this;
}

// SQLITE_TRANSIENT makes SQLite copy the bytes, so value may be destroyed before Step; passing the
// length keeps embedded NUL bytes.
Statement& Statement::Bind(int parameter, const std::string& value) {
    db_.Check(sqlite3_bind_text(statement_, parameter, value.data(), static_cast<int>(value.size()),
                                SQLITE_TRANSIENT),
              "reading");
    return *this;
}

bool Statement::Step() {
    const int result = sqlite3_step(statement_);
    if (result == SQLITE_ROW) return true;
    if (result == SQLITE_DONE) return false;
    // Resetting before the failure is reported leaves the statement ready to be run again.
    sqlite3_reset(statement_);
    db_.Fail(result, "using");
}

void Statement::Run() {
    while (Step()) {
    }
}

void Statement::Reset() {
    sqlite3_reset(statement_);
    // Clearing sets every parameter back to NULL, so a reused statement cannot run with the last
    // call's values.
    sqlite3_clear_bindings(statement_);
}

std::int64_t Statement::Int(int column) const {
    return sqlite3_column_int64(statement_, column);
}

std::string Statement::Text(int column) const {
    const unsigned char* text = sqlite3_column_text(statement_, column);
    if (text == nullptr) return {};
    return std::string(reinterpret_cast<const char*>(text),
                       static_cast<size_t>(sqlite3_column_bytes(statement_, column)));
}
