// SPDX-License-Identifier: GPL-2.0-or-later
// kitectl and the card's other users: the desktop window and another
// kitectl (both hold the card's port node while they have the card), locks
// others may take on files anyone can read, and a kitectl that holds the
// card and runs commands for the others.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "kitectl/kitectl_fixture.h"
#include "support/port_prober_process.h"

namespace {

// A copy of kitectl in a directory of its own, beside a stand-in for the
// window's program file.
class InstalledCopy {
  public:
    InstalledCopy() {
        char pattern[] = "/tmp/kitectl-copy.XXXXXX";
        directory_ = mkdtemp(pattern);
        std::ifstream in(KITECTL_PROGRAM, std::ios::binary);
        std::ofstream out(Program(), std::ios::binary);
        out << in.rdbuf();
        out.close();
        chmod(Program().c_str(), 0755);
        std::ofstream(Window()) << "#!/bin/sh\n";
    }
    ~InstalledCopy() {
        unlink(Program().c_str());
        unlink(Window().c_str());
        rmdir(directory_.c_str());
    }
    std::string Program() const { return directory_ + "/kitectl"; }
    std::string Window() const { return directory_ + "/WayfarerlinkConnect"; }

  private:
    std::string directory_;
};

// A lock taken through a file's own descriptor, released when it goes.
class FileLock {
  public:
    explicit FileLock(const std::string& path)
        : fd_(open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC)) {}
    ~FileLock() {
        if (fd_ >= 0) close(fd_);
    }
    bool Take(int kind) { return fd_ >= 0 && flock(fd_, kind | LOCK_NB) == 0; }
    void Release() {
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
    }

  private:
    int fd_;
};

class KitectlLocks : public KitectlTest {
  protected:
    KitectlOptions CopyOptions(const InstalledCopy& copy) const {
        KitectlOptions options = Options();
        options.program = copy.Program();
        return options;
    }
};

// Files anyone may read (the driver's directory, the window's program) can
// be locked by anyone: such a lock keeps nobody off the card.
TEST_F(KitectlLocks, LocksAnyoneCanTakeKeepNobodyOffTheCard) {
    InstalledCopy copy;
    const struct {
        const char* name;
        std::string path;
        int kind;
    } cases[] = {
        {"the driver's directory, exclusive", HostPath("proc/vyn/devices"), LOCK_EX},
        {"the window's program, shared", copy.Window(), LOCK_SH},
        {"the window's program, exclusive", copy.Window(), LOCK_EX},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FileLock other(c.path);
        ASSERT_TRUE(other.Take(c.kind));
        const KitectlResult run =
            RunKitectl({"--card-timeout", "0.4", "card", "osrls"}, CopyOptions(copy));
        EXPECT_EQ(run.status, 0) << run.err;
    }
}

// The one lock is the card's port node, which only the card's users may
// open: a kitectl holds it while it has the card, as the window does.
TEST_F(KitectlLocks, KitectlHoldsThePortNodeWhileItHasTheCard) {
    KitectlProcess monitor({"monitor"}, Options());
    ASSERT_TRUE(monitor.WaitForError("Monitoring the card", 10000)) << monitor.Err();
    EXPECT_FALSE(FileLock(HostPath("dev/ttyHS0")).Take(LOCK_EX));
    monitor.Signal(SIGTERM);
    EXPECT_EQ(monitor.Wait(10000), 0) << monitor.Err();
    EXPECT_TRUE(FileLock(HostPath("dev/ttyHS0")).Take(LOCK_EX));
}

// Another program that holds the card (the window, a kitectl that does not
// keep it) is waited for, then named.
TEST_F(KitectlLocks, AnotherHolderOfTheCardIsWaitedForThenNamed) {
    FileLock held(HostPath("dev/ttyHS0"));
    ASSERT_TRUE(held.Take(LOCK_EX));
    const KitectlResult busy = Run({"--card-timeout", "0.4", "status"});
    EXPECT_EQ(busy.status, 4);
    EXPECT_TRUE(Contains(busy.err, "card in use: ")) << busy.err;
    EXPECT_TRUE(Contains(busy.err, "has /dev/ttyHS0 open; end it first, then try again"))
        << busy.err;
    EXPECT_EQ(sim.TranscriptSize(), 0u);

    // Released while the second one waits: it goes ahead.
    KitectlProcess waiting({"--card-timeout", "10", "card", "osrls"}, Options());
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    held.Release();
    EXPECT_EQ(waiting.Wait(15000), 0) << waiting.Err();
}

TEST_F(KitectlLocks, TheHolderRunsCommandsForOthersButNotASecondMonitor) {
    KitectlProcess monitor({"monitor"}, Options());
    ASSERT_TRUE(monitor.WaitForError("Monitoring the card", 10000)) << monitor.Err();

    const KitectlResult status = Run({"--json", "status"});
    EXPECT_EQ(status.status, 0) << status.err;
    EXPECT_TRUE(Contains(status.out, "\"device\":\"Initialized\"")) << status.out;

    // Failures come back with their status and message.
    const KitectlResult failed = Run({"at", "ATI"});
    EXPECT_EQ(failed.status, 1);
    EXPECT_TRUE(Contains(failed.err, "kitectl: ATI: 0x84000003 (KtErrorAtError)")) << failed.err;

    const KitectlResult second = Run({"--card-timeout", "0.3", "monitor"});
    EXPECT_EQ(second.status, 4);
    EXPECT_TRUE(Contains(second.err, "monitor needs it to itself")) << second.err;

    monitor.Signal(SIGINT);
    EXPECT_EQ(monitor.Wait(10000), 0) << monitor.Err();
}

// The holder's socket is a file in a directory only its user may enter, so
// another user cannot take its name first: a socket squatting the name the
// channel once had in the abstract namespace changes nothing.
TEST_F(KitectlLocks, TheControlSocketLivesInAPrivateDirectory) {
    if (geteuid() != 0) GTEST_SKIP() << "the root directory of the socket is for root runs";
    const std::string directory = HostPath("run/wayfarerlink");
    // A squatter on the abstract name of the card's channel.
    const int squatter = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(squatter, 0);
    {
        unsigned long long hash = 14695981039346656037ull;
        for (const char c : HostPath("proc/vyn/devices")) {
            hash ^= static_cast<unsigned char>(c);
            hash *= 1099511628211ull;
        }
        char name[48];
        std::snprintf(name, sizeof name, "kitectl-%016llx", hash);
        struct sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path + 1, name, std::strlen(name));
        ASSERT_EQ(bind(squatter, reinterpret_cast<struct sockaddr*>(&address),
                       static_cast<socklen_t>(offsetof(struct sockaddr_un, sun_path) + 1 +
                                              std::strlen(name))),
                  0);
        ASSERT_EQ(listen(squatter, 1), 0);
    }
    KitectlProcess monitor({"monitor"}, Options());
    ASSERT_TRUE(monitor.WaitForError("Monitoring the card", 10000)) << monitor.Err();
    struct stat info {};
    ASSERT_EQ(lstat(directory.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    const KitectlResult status = Run({"--json", "status"});
    EXPECT_EQ(status.status, 0) << status.err;
    EXPECT_TRUE(Contains(status.out, "\"device\":\"Initialized\"")) << status.out;
    monitor.Signal(SIGINT);
    EXPECT_EQ(monitor.Wait(10000), 0) << monitor.Err();
    close(squatter);

    // A directory others may enter is not used: nobody is reached through it.
    ASSERT_EQ(chmod(directory.c_str(), 0755), 0);
    KitectlProcess again({"monitor"}, Options());
    EXPECT_TRUE(again.WaitForError("other kitectl commands cannot reach this one", 10000))
        << again.Err();
    again.Signal(SIGINT);
    EXPECT_EQ(again.Wait(10000), 0) << again.Err();
}

}  // namespace

// A program that does not use the library (a modem prober) has the card's
// port open: kitectl names it and ends with the card-in-use status, having
// sent the card nothing.
TEST_F(KitectlLocks, AProberOnThePortIsNamed) {
    PortProber prober;
    ASSERT_TRUE(prober.Start(HostPath("dev/ttyHS0")));
    ASSERT_EQ(prober.Line(), "opened");
    ASSERT_EQ(prober.Line(), "OK");
    sim.ClearTranscript();
    const KitectlResult held = Run({"--card-timeout", "5", "status"});
    EXPECT_EQ(held.status, 4);
    EXPECT_TRUE(Contains(held.err, "card in use: port_prober (pid " + std::to_string(prober.Pid()) +
                                       ") has /dev/ttyHS0 open; end it first, then try again"))
        << held.err;
    EXPECT_EQ(sim.TranscriptSize(), 0u) << "the card was touched";
}
