// SPDX-License-Identifier: GPL-2.0-or-later
// Files someone else put in our way, at the names the program reads: one
// table of hostile files, read by the bounded reader itself and by both
// lookups in the providers' database. None of them may be followed, waited
// for or read beyond its bound.
#include "profile/bounded_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "profile/provider_balance.h"
#include "profile/provider_database.h"

namespace {

const char kDatabase[] = R"(<?xml version="1.0"?>
<serviceproviders format="2.0"><country code="de"><provider><name>First</name>
<gsm><network-id mcc="262" mnc="01"/><balance-check><ussd>*100#</ussd></balance-check>
<apn value="internet"/></gsm></provider></country></serviceproviders>
)";

enum class Kind { Regular, Missing, Link, Fifo, Folder, Huge, HardLink };

struct Case {
    const char* name;
    Kind kind;
    BoundedRead expected;  // with a single link required
};

const std::vector<Case> kCases = {
    {"regular file", Kind::Regular, BoundedRead::Read},
    {"nothing", Kind::Missing, BoundedRead::Missing},
    {"link to a good file", Kind::Link, BoundedRead::Link},
    {"FIFO without a writer", Kind::Fifo, BoundedRead::NotRegular},
    {"folder", Kind::Folder, BoundedRead::NotRegular},
    {"file above the bound", Kind::Huge, BoundedRead::TooLarge},
    {"file with a second name", Kind::HardLink, BoundedRead::SharedLinks},
};

class BoundedFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char name[] = "/tmp/bounded-file-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        folder = name;
        good = folder + "/good.xml";
        std::ofstream(good) << kDatabase;
    }
    void TearDown() override {
        if (fork() == 0) {
            execl("/bin/rm", "rm", "-rf", folder.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        int status = 0;
        wait(&status);
    }

    // The hostile file of that kind at a fresh name.
    std::string Make(Kind kind) {
        const std::string path = folder + "/target-" + std::to_string(++made) + ".xml";
        switch (kind) {
            case Kind::Regular:
                std::ofstream(path) << kDatabase;
                break;
            case Kind::Missing:
                break;
            case Kind::Link:
                EXPECT_EQ(symlink(good.c_str(), path.c_str()), 0);
                break;
            case Kind::Fifo:
                EXPECT_EQ(mkfifo(path.c_str(), 0600), 0);
                break;
            case Kind::Folder:
                EXPECT_EQ(mkdir(path.c_str(), 0700), 0);
                break;
            case Kind::Huge: {
                std::ofstream(path) << kDatabase;
                EXPECT_EQ(truncate(path.c_str(), kProviderDatabaseMaxBytes + 1), 0);
                break;
            }
            case Kind::HardLink:
                std::ofstream(path) << kDatabase;
                EXPECT_EQ(link(path.c_str(), (path + ".second").c_str()), 0);
                break;
        }
        return path;
    }

    // Runs a read; one that is still waiting after a generous deadline is a
    // failure, and a writer opened on the FIFO then lets it end.
    template <typename T>
    T WithoutWaiting(const std::string& path, const std::function<T()>& read) {
        std::future<T> result = std::async(std::launch::async, read);
        if (result.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
            ADD_FAILURE() << "the read of " << path << " waits";
            const int writer = open(path.c_str(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0) close(writer);
        }
        return result.get();
    }

    std::string folder;
    std::string good;
    int made = 0;
};

TEST_F(BoundedFileTest, HostileFilesAreRefusedAtOnce) {
    for (const Case& c : kCases) {
        const std::string path = Make(c.kind);
        const BoundedFile file = WithoutWaiting<BoundedFile>(path, [&] {
            return ReadBoundedFile(path, BoundedRules{kProviderDatabaseMaxBytes, true});
        });
        EXPECT_EQ(file.result, c.expected) << c.name;
        EXPECT_EQ(file.content.empty(), c.expected != BoundedRead::Read) << c.name;
        EXPECT_EQ(BoundedReadWords(file.result, 10).empty(), c.expected == BoundedRead::Read)
            << c.name;
    }
}

TEST_F(BoundedFileTest, AFileThatFitsExactlyIsReadWhole) {
    const std::string path = Make(Kind::Regular);
    const BoundedFile exact = ReadBoundedFile(path, BoundedRules{sizeof kDatabase - 1});
    ASSERT_EQ(exact.result, BoundedRead::Read);
    EXPECT_EQ(exact.content, kDatabase);
    EXPECT_EQ(exact.info.st_size, static_cast<off_t>(sizeof kDatabase - 1));
    EXPECT_EQ(ReadBoundedFile(path, BoundedRules{sizeof kDatabase - 2}).result,
              BoundedRead::TooLarge);
}

// Both lookups give nothing for every hostile file (a second name is no
// harm to a file only read), and say why where they can.
TEST_F(BoundedFileTest, BothDatabaseLookupsRefuseHostileFilesAtOnce) {
    for (const Case& c : kCases) {
        const bool usable = c.kind == Kind::Regular || c.kind == Kind::HardLink;
        const std::string path = Make(c.kind);
        std::string problem;
        const std::vector<ApnSuggestion> apns = WithoutWaiting<std::vector<ApnSuggestion>>(
            path, [&] { return FindApns(path, HomeNetworkFrom("26201"), &problem); });
        EXPECT_EQ(apns.size(), usable ? 1u : 0u) << c.name;
        EXPECT_EQ(problem.empty(), usable) << c.name << ": " << problem;
        const std::string code = WithoutWaiting<std::string>(
            path, [&] { return BalanceCheckCodeForImsi(path, "262019999999999"); });
        EXPECT_EQ(code, usable ? "*100#" : "") << c.name;
    }
}

}  // namespace
