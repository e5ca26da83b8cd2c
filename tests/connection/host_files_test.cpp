// SPDX-License-Identifier: GPL-2.0-or-later
// Replacing and moving host configuration files: never missing, never half
// written, and working where a rename cannot (across file systems, onto a
// bound file).
#include "kite/connection/host_files.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "connection/temp_tree.h"
#include "kite/frame/result.h"

namespace {

// Reads the whole file as bytes and gives an empty string when the file cannot be opened.
std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The temporary stream is closed at the end of the statement, so the text is on disk before the
// next line runs.
void Write(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Keeps the permission bits along with setuid, setgid and sticky, and drops the file-type bits so
// results compare directly with values like 0644.
mode_t ModeOf(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

// Runs body in a child with its own mount namespace; the child's exit
// status is the number of failed checks.
template <typename Body>
int InPrivateMounts(Body body) {
    // The fork keeps the mount namespace change in the child, so the test process's mounts are
    // never altered.
    const pid_t child = fork();
    if (child == 0) {
        if (unshare(CLONE_NEWNS) != 0 ||
            mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr)) {
            // Setup failure uses 100, well above any count of failed checks, and a child killed by
            // a signal gives 200.
            _exit(100);
        }
        _exit(body());
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 200;
}

}  // namespace

// KtFileReplacement writes beside the target and swaps on Commit. Until then the path keeps its
// old content, and dropping it without Commit removes the temporary. Commit applies the mode given
// to Create.
TEST(HostFiles, ReplacementKeepsTheOldFileUntilCommit) {
    TempTree tree;
    const std::string path = tree.Path("resolv.conf");
    Write(path, "nameserver 198.51.100.1\n");
    {
        KtFileReplacement file(path);
        file.Create(0644);
        file.Write("nameserver\t192.0.2.53\n");
        EXPECT_EQ(Read(path), "nameserver 198.51.100.1\n");
        // Dropped without Commit: the old file stays and no temporary is left.
    }
    EXPECT_EQ(Read(path), "nameserver 198.51.100.1\n");
    EXPECT_EQ(tree.Entries(), std::vector<std::string>{"resolv.conf"});

    KtFileReplacement file(path);
    file.Create(0640);
    file.Write("nameserver\t192.0.2.53\n");
    file.Write("nameserver\t192.0.2.54\n");
    file.Commit();
    EXPECT_EQ(Read(path), "nameserver\t192.0.2.53\nnameserver\t192.0.2.54\n");
    EXPECT_EQ(ModeOf(path), 0640u);
    EXPECT_EQ(tree.Entries(), std::vector<std::string>{"resolv.conf"});
}

// KtReplaceFile throws a KtResult, here the one built from ENOENT for the missing directory.
TEST(HostFiles, ReplacementCreatesAMissingFileAndFailsInAMissingDirectory) {
    TempTree tree;
    KtReplaceFile(tree.Path("new.conf"), "x\n", 0644);
    EXPECT_EQ(Read(tree.Path("new.conf")), "x\n");
    try {
        KtReplaceFile(tree.Path("missing/dir.conf"), "x\n", 0644);
        ADD_FAILURE() << "no failure";
    } catch (KtResult code) {
        EXPECT_EQ(code, KtResultFromErrno(ENOENT));
    }
}

// Only a regular file owned by the effective user counts. A symlink, even to such a file, a
// directory or a missing path do not, though KtPathExists still sees the link itself.
TEST(HostFiles, OnlyOwnRegularFilesCount) {
    TempTree tree;
    Write(tree.Path("own"), "x");
    ASSERT_EQ(symlink(tree.Path("own").c_str(), tree.Path("link").c_str()), 0);
    ASSERT_EQ(mkdir(tree.Path("dir").c_str(), 0700), 0);
    EXPECT_TRUE(KtIsOwnRegularFile(tree.Path("own")));
    EXPECT_FALSE(KtIsOwnRegularFile(tree.Path("link")));
    EXPECT_FALSE(KtIsOwnRegularFile(tree.Path("dir")));
    EXPECT_FALSE(KtIsOwnRegularFile(tree.Path("none")));
    EXPECT_TRUE(KtPathExists(tree.Path("link")));
    // Giving a file to another owner needs root; 65534 is used only as an owner other than the
    // test's.
    if (geteuid() == 0) {
        Write(tree.Path("foreign"), "x");
        ASSERT_EQ(chown(tree.Path("foreign").c_str(), 65534, 65534), 0);
        EXPECT_FALSE(KtIsOwnRegularFile(tree.Path("foreign")));
    }
}

// The move keeps the source's mode and removes the source. A second move with the source gone
// throws and leaves the target unchanged.
TEST(HostFiles, MoveRenamesWithinAFileSystem) {
    TempTree tree;
    Write(tree.Path("backup"), "original\n");
    ASSERT_EQ(chmod(tree.Path("backup").c_str(), 0604), 0);
    Write(tree.Path("live"), "replaced\n");
    KtMoveFileOver(tree.Path("backup"), tree.Path("live"));
    EXPECT_EQ(Read(tree.Path("live")), "original\n");
    EXPECT_EQ(ModeOf(tree.Path("live")), 0604u);
    EXPECT_FALSE(KtPathExists(tree.Path("backup")));
    EXPECT_THROW(KtMoveFileOver(tree.Path("backup"), tree.Path("live")), KtResult);
    EXPECT_EQ(Read(tree.Path("live")), "original\n");
}

// Inside a private mount namespace /etc and /tmp can be different file
// systems, where rename fails with EXDEV; a bound single file refuses a
// rename over it with EBUSY. Both must still end with the right content.
TEST(HostFiles, MoveAndReplaceWhereRenameCannot) {
    // Unsharing and mounting need root, so the test is skipped otherwise.
    if (geteuid() != 0) GTEST_SKIP() << "needs root: mounts in a private mount namespace";
    TempTree tree;
    const std::string etc = tree.Path("etc");
    const std::string tmp = tree.Path("tmp");
    ASSERT_EQ(mkdir(etc.c_str(), 0755), 0);
    ASSERT_EQ(mkdir(tmp.c_str(), 0755), 0);
    const int failures = InPrivateMounts([&] {
        int failed = 0;
        auto check = [&](bool ok) { failed += ok ? 0 : 1; };
        // A tmpfs over etc, visible only in the child, puts etc and tmp on different file systems.
        // Failing that mount reports 101.
        if (mount("tmpfs", etc.c_str(), "tmpfs", 0, "size=1m") != 0) return 101;
        // Different file systems: the rename gives EXDEV.
        Write(tmp + "/backup", "original\n");
        chmod((tmp + "/backup").c_str(), 0644);
        Write(etc + "/resolv.conf", "replaced\n");
        // Confirms first that a plain rename really fails here, so the move below has to take its
        // other path.
        check(rename((tmp + "/backup").c_str(), (etc + "/resolv.conf").c_str()) != 0 &&
              errno == EXDEV);
        try {
            KtMoveFileOver(tmp + "/backup", etc + "/resolv.conf");
        } catch (KtResult) {
            check(false);
        }
        check(Read(etc + "/resolv.conf") == "original\n");
        check(!KtPathExists(tmp + "/backup"));
        check(ModeOf(etc + "/resolv.conf") == 0644);

        // A single bound file, as containers provide /etc/resolv.conf.
        Write(tmp + "/host-resolv.conf", "host\n");
        // Bind-mounting one file onto another makes rename over the target fail with EBUSY.
        // Failing this mount reports 102.
        if (mount((tmp + "/host-resolv.conf").c_str(), (etc + "/resolv.conf").c_str(), nullptr,
                  MS_BIND, nullptr) != 0) {
            return 102;
        }
        try {
            KtReplaceFile(etc + "/resolv.conf", "nameserver\t192.0.2.53\n", 0644);
        } catch (KtResult) {
            check(false);
        }
        check(Read(etc + "/resolv.conf") == "nameserver\t192.0.2.53\n");
        Write(etc + "/backup", "host\n");
        try {
            KtMoveFileOver(etc + "/backup", etc + "/resolv.conf");
        } catch (KtResult) {
            check(false);
        }
        check(Read(etc + "/resolv.conf") == "host\n");
        // The bound source file under tmp ends with the final text too.
        check(Read(tmp + "/host-resolv.conf") == "host\n");
        check(!KtPathExists(etc + "/backup"));
        return failed;
    });
    // Each failed check adds one, and setup failures give 100 to 102, so only 0 means every step
    // worked.
    EXPECT_EQ(failures, 0);
}
