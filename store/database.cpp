// SPDX-License-Identifier: GPL-2.0-or-later
#include "store/database.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "store/schema.h"
#include "store/statement.h"

namespace {

// DefaultDatabasePath joins these below the data folder.
constexpr char kFolder[] = "wayfarerlink-connect";
constexpr char kFile[] = "records.sqlite";
// What every SQLite file starts with.
constexpr char kMagic[16] = {'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f',
                             'o', 'r', 'm', 'a', 't', ' ', '3', '\0'};
// Ends every sentence that refuses the file.
const std::string kLeftAlone =
    "; it is left as it is, and no messages or data use are kept until it is moved away.";

// mkdir -p for the folder that holds path, private to the user.
void MakeFolderOf(const std::string& path) {
    // The search starts at index 1, so the leading slash of an absolute path gives no empty
    // folder. The part after the last slash, the file, is never made; "/a/b/records.sqlite" makes
    // "/a", then "/a/b". Folders already present are taken as they are, and 0700 applies only to
    // folders made here.
    for (size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
        const std::string folder = path.substr(0, slash);
        if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
            throw StoreError(StoreProblem::Unusable,
                             "The folder " + folder +
                                 " for the records cannot be made: " + std::strerror(errno) + ".");
        }
    }
}

}  // namespace

std::string DefaultDatabasePath() {
    const char* data = std::getenv("XDG_DATA_HOME");
    std::string base;
    // A relative or empty XDG_DATA_HOME is passed over. With HOME unset too, the base becomes
    // "/.local/share".
    if (data != nullptr && data[0] == '/') {
        base = data;
    } else {
        const char* home = std::getenv("HOME");
        base = std::string(home != nullptr ? home : "") + "/.local/share";
    }
    return base + "/" + kFolder + "/" + kFile;
}

Database::Database(const std::string& path) : path_(path) {
    // The folder comes first so SQLite can create the file. The foreign-file check comes before
    // SQLite opens the file and could write to it.
    MakeFolderOf(path_);
    RefuseForeignFile();
    const int opened =
        sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (opened != SQLITE_OK) {
        // Without a handle there is no connection message, so the text comes from the result code.
        const std::string why = db_ != nullptr ? sqlite3_errmsg(db_) : sqlite3_errstr(opened);
        sqlite3_close_v2(db_);
        db_ = nullptr;
        throw StoreError(StoreProblem::Unusable, path_ + " cannot be opened: " + why + ".");
    }
    try {
        // Fail switches on primary codes, and its mask would also strip any extended bits.
        sqlite3_extended_result_codes(db_, 0);
        sqlite3_busy_timeout(db_, kBusyMilliseconds);
        // Reads the header and the table list: a damaged file fails here,
        // before anything is written to it.
        Execute("SELECT count(*) FROM sqlite_master");
        const int version = SchemaVersion();
        if (version > CurrentSchemaVersion()) {
            throw StoreError(
                StoreProblem::Newer,
                path_ + " was written by a newer version of Wayfarerlink Connect" + kLeftAlone);
        }
        Execute("PRAGMA journal_mode=WAL");
        // In WAL mode only FULL syncs every commit: a message is deleted from
        // the card only after its row is on the disk.
        Execute("PRAGMA synchronous=FULL");
        Execute("PRAGMA foreign_keys=ON");
        Migrate();
    } catch (...) {
        sqlite3_close_v2(db_);
        db_ = nullptr;
        throw;
    }
}

Database::~Database() {
    sqlite3_close_v2(db_);
}

// SQLite takes a file shorter than one page for an empty database and would
// write over it; anything that does not start like SQLite is refused here.
void Database::RefuseForeignFile() {
    const int fd = open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    // A file that cannot be opened for reading is left to sqlite3_open_v2, which creates a missing
    // one or reports the failure.
    if (fd < 0) return;  // made anew
    char head[sizeof kMagic];
    const ssize_t got = read(fd, head, sizeof head);
    close(fd);
    // An empty file is taken as a new database. A read error, or 1 to 15 bytes, fails the length
    // test and is refused like a file with another header.
    if (got == 0) return;
    if (got != static_cast<ssize_t>(sizeof head) || std::memcmp(head, kMagic, sizeof head) != 0) {
        throw StoreError(StoreProblem::NotOurs,
                         path_ + " is not a database of Wayfarerlink Connect" + kLeftAlone);
    }
}

int Database::SchemaVersion() {
    Statement version(*this, "PRAGMA user_version");
    return version.Step() ? static_cast<int>(version.Int(0)) : 0;
}

void Database::Migrate() {
    // Checked first without the write lock, so a file already up to date needs no transaction.
    if (SchemaVersion() == CurrentSchemaVersion()) return;
    WriteTransaction transaction(*this);
    // Another program may have migrated while this one waited.
    const int version = SchemaVersion();
    if (version > CurrentSchemaVersion()) {
        throw StoreError(
            StoreProblem::Newer,
            path_ + " was written by a newer version of Wayfarerlink Connect" + kLeftAlone);
    }
    // Steps are indexed by the version they start from: version 2 with current 4 runs steps 2 and
    // 3. All steps and the new user_version share one transaction, so a failing step leaves the
    // file at its old version.
    for (int step = version; step < CurrentSchemaVersion(); ++step) {
        Execute(SchemaSteps()[static_cast<size_t>(step)]);
    }
    Execute(("PRAGMA user_version=" + std::to_string(CurrentSchemaVersion())).c_str());
    transaction.Commit();
}

void Database::Execute(const char* sql) {
    char* message = nullptr;
    const int result = sqlite3_exec(db_, sql, nullptr, nullptr, &message);
    // The message is freed unread; Fail takes its text from sqlite3_errmsg.
    sqlite3_free(message);
    Check(result, "using");
}

void Database::Check(int result, const char* doing) {
    if (result != SQLITE_OK) Fail(result, doing);
}

void Database::Fail(int result, const char* doing) {
    // Only the primary result code, in the low byte, picks the sentence.
    switch (result & 0xff) {
        case SQLITE_FULL:
            throw StoreError(StoreProblem::DiskFull,
                             "The disk holding " + path_ +
                                 " is full; nothing more is kept until there is room.");
        case SQLITE_CORRUPT:
            throw StoreError(StoreProblem::Damaged, path_ + " is damaged" + kLeftAlone);
        case SQLITE_NOTADB:
            throw StoreError(StoreProblem::NotOurs,
                             path_ + " is not a database of Wayfarerlink Connect" + kLeftAlone);
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            throw StoreError(StoreProblem::Busy,
                             path_ + " is kept busy by another program; try again.");
        case SQLITE_CANTOPEN:
        case SQLITE_PERM:
        case SQLITE_READONLY:
            throw StoreError(StoreProblem::Unusable,
                             path_ + " cannot be written: " + sqlite3_errmsg(db_) + ".");
        default:
            throw StoreError(StoreProblem::Other,
                             path_ + ": " + sqlite3_errmsg(db_) + " while " + doing + " it.");
    }
}

WriteTransaction::WriteTransaction(Database& db) : db_(db) {
    db_.Execute("BEGIN IMMEDIATE");
}

WriteTransaction::~WriteTransaction() {
    // Uses sqlite3_exec directly rather than Execute, so a failed rollback never throws from a
    // destructor.
    if (open_) sqlite3_exec(db_.Handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void WriteTransaction::Commit() {
    db_.Execute("COMMIT");
    // Cleared only after COMMIT returns; if COMMIT throws, the destructor still rolls back.
    open_ = false;
}
