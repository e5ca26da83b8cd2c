// SPDX-License-Identifier: GPL-2.0-or-later
#include "store/database.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "store/schema.h"
#include "store/statement.h"
#include "store/store_files.h"

// Opening a path whose folders do not yet exist creates them. The new file is at the current
// schema version and uses WAL journaling.
TEST(Database, MadeWithItsFolderInWalModeAtTheCurrentSchema) {
    PrivateFolder folder;
    const std::string path = folder.File("deep/er/records.sqlite");
    {
        Database db(path);
        EXPECT_EQ(db.SchemaVersion(), CurrentSchemaVersion());
        Statement mode(db, "PRAGMA journal_mode");
        ASSERT_TRUE(mode.Step());
        EXPECT_EQ(mode.Text(0), "wal");
    }
    struct stat info;
    ASSERT_EQ(stat(folder.File("deep/er").c_str(), &info), 0);
    // The created folder gets mode 0700, open to its owner only.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // Opened again: nothing to migrate, the rows stay.
    Database again(path);
    EXPECT_EQ(again.SchemaVersion(), CurrentSchemaVersion());
}

// DefaultDatabasePath uses XDG_DATA_HOME only when it is absolute. A relative value falls back to
// HOME/.local/share. The test changes both variables and puts them back at the end.
TEST(Database, PathFollowsTheDataHome) {
    const char* saved = std::getenv("XDG_DATA_HOME");
    const std::string keep = saved != nullptr ? saved : "";
    // HOME falls back to "/" when unset, and that value is what gets set back.
    const std::string home = std::getenv("HOME") != nullptr ? std::getenv("HOME") : "/";
    setenv("XDG_DATA_HOME", "/somewhere/data", 1);
    EXPECT_EQ(DefaultDatabasePath(), "/somewhere/data/wayfarerlink-connect/records.sqlite");
    setenv("XDG_DATA_HOME", "relative", 1);
    setenv("HOME", "/home/x", 1);
    EXPECT_EQ(DefaultDatabasePath(), "/home/x/.local/share/wayfarerlink-connect/records.sqlite");
    setenv("HOME", home.c_str(), 1);
    if (saved != nullptr) {
        setenv("XDG_DATA_HOME", keep.c_str(), 1);
    } else {
        unsetenv("XDG_DATA_HOME");
    }
}

// Files the program must refuse, with the problem it names; each is left
// byte for byte as it was.
struct ForeignFile {
    const char* name;
    std::string bytes;
    // The StoreError problem that opening this file must report.
    StoreProblem problem;
};

// Makes a real database at path and stamps its user_version. The connection is closed at the end
// of the inner scope before the file's bytes are read and returned.
std::string DatabaseOfVersion(const std::string& path, int version) {
    {
        Database db(path);
        db.Execute(("PRAGMA user_version=" + std::to_string(version)).c_str());
    }
    return ReadWholeFile(path);
}

TEST(Database, RefusesForeignDamagedAndNewerFilesAndLeavesThem) {
    PrivateFolder folder;
    // The first 100 bytes of an SQLite file are its header. Overwriting bytes 100 to 599 keeps it
    // recognisable as SQLite but breaks its table list, so the expected problem is Damaged rather
    // than NotOurs.
    std::string damaged = DatabaseOfVersion(folder.File("good.sqlite"), CurrentSchemaVersion());
    // Garbage over the table list of page 1, header intact.
    for (size_t i = 100; i < 600 && i < damaged.size(); ++i) damaged[i] = '\x5a';
    // Text files of any length are NotOurs. A database one version above the current schema is
    // Newer.
    const ForeignFile files[] = {
        {"short text", "hello\n", StoreProblem::NotOurs},
        {"long text", std::string(8192, 'x'), StoreProblem::NotOurs},
        {"damaged", damaged, StoreProblem::Damaged},
        {"newer", DatabaseOfVersion(folder.File("newer-source.sqlite"), CurrentSchemaVersion() + 1),
         StoreProblem::Newer},
    };
    // Each file is written under its own name. Opening it must throw a StoreError whose message
    // names the path and says "left as it is", and the file's bytes must be unchanged afterwards.
    for (const ForeignFile& file : files) {
        SCOPED_TRACE(file.name);
        const std::string path = folder.File(std::string(file.name) + ".sqlite");
        WriteWholeFile(path, file.bytes);
        try {
            Database db(path);
            ADD_FAILURE() << "opened";
        } catch (const StoreError& error) {
            EXPECT_EQ(error.Problem(), file.problem) << error.what();
            EXPECT_NE(std::string(error.what()).find(path), std::string::npos) << error.what();
            EXPECT_NE(std::string(error.what()).find("left as it is"), std::string::npos)
                << error.what();
        }
        EXPECT_EQ(ReadWholeFile(path), file.bytes);
    }
}

// A zero-length file is not treated as foreign; it becomes a new database at the current schema.
TEST(Database, AnEmptyFileIsMadeANewDatabase) {
    PrivateFolder folder;
    const std::string path = folder.File("empty.sqlite");
    WriteWholeFile(path, "");
    Database db(path);
    EXPECT_EQ(db.SchemaVersion(), CurrentSchemaVersion());
}

TEST(Database, AFullDiskIsASentence) {
    PrivateFolder folder;
    Database db(folder.File("records.sqlite"));
    // SQLite's own page limit stands in for the disk: the next page does
    // not fit, exactly as when the disk has no room.
    Statement pages(db, "PRAGMA page_count");
    ASSERT_TRUE(pages.Step());
    // Capping max_page_count at the current page count makes any growth fail. Two hundred rows of
    // 1000 bytes cannot fit, so the insert or the commit must raise DiskFull with "is full" in its
    // message.
    db.Execute(("PRAGMA max_page_count=" + std::to_string(pages.Int(0))).c_str());
    try {
        WriteTransaction transaction(db);
        Statement insert(db,
                         "INSERT INTO messages(direction, number, sent_at, reference, part_count,"
                         " complete, text, archived_at) VALUES (0, '+1', 1, 0, 1, 1, ?, 0)");
        for (int i = 0; i < 200; ++i) {
            insert.Bind(1, std::string(1000, 'a')).Run();
            // Reset lets the same prepared insert run again with the next binding.
            insert.Reset();
        }
        transaction.Commit();
        ADD_FAILURE() << "no room was missing";
    } catch (const StoreError& error) {
        EXPECT_EQ(error.Problem(), StoreProblem::DiskFull);
        EXPECT_NE(std::string(error.what()).find("is full"), std::string::npos) << error.what();
    }
}
