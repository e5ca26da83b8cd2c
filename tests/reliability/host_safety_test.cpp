// SPDX-License-Identifier: GPL-2.0-or-later
// What the host keeps when things other than this program's own files stand
// where it works: another user's backup, a backup or resolv.conf of any
// size, the temporary files of a killed run; and what the programs the
// library starts learn of the caller (nothing but a fixed environment).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "connection/connection_fixture.h"
#include "kite/device/device_types.h"
#include "kite/frame/result.h"
#include "kite/kite.h"

namespace {

const char* const kBackup = "etc/resolv.conf.vyn0_backup";
const std::string kConnectedResolvConf = "nameserver\t192.0.2.53\nnameserver\t192.0.2.54\n";
constexpr uid_t kOtherUser = 65534;
const std::string kOversized(64 * 1024 + 1, '#');

class HostSafety : public ConnectionFixture {
  protected:
    static void Restart() {
        KtUninitialize();
        ASSERT_EQ(KtInitialize(nullptr, &NotificationLog::OnEvent, &NotificationLog::OnError), 0);
    }

    // Connects and waits until the attempt has ended one way or the other.
    void ConnectUntilSettled() {
        ASSERT_EQ(KtConnect("internet", nullptr, nullptr), 0);
        ASSERT_TRUE(WaitUntil(
            [] {
                const int state = ConnectionState();
                return state == GSM::Connected || state == GSM::Disconnected;
            },
            std::chrono::milliseconds(5000)));
    }

    void Own(const std::string& relative, uid_t user) {
        ASSERT_EQ(lchown(HostPath(relative).c_str(), user, user), 0) << relative;
    }
};

}  // namespace

// A backup another user's crashed run left holds that user's original,
// whatever kind of entry it is: it is never replaced, and with it there the
// name servers are not changed at all.
TEST_F(HostSafety, ABackupOfAnotherUserIsNeverReplaced) {
    if (geteuid() != 0) GTEST_SKIP() << "planting another user's file needs root";
    ASSERT_TRUE(PlugInitialized());
    const std::string othersOriginal = "# another user's original\nnameserver 203.0.113.9\n";
    struct Case {
        const char* name;
        std::function<void()> plant;
        std::function<void()> check;
    } cases[] = {
        {"another user's file",
         [&] {
             WriteHostFile(kBackup, othersOriginal);
             Own(kBackup, kOtherUser);
         },
         [&] { EXPECT_EQ(ReadHostFile(kBackup), othersOriginal); }},
        {"another user's link",
         [&] {
             WriteHostFile("elsewhere", othersOriginal);
             symlink(HostPath("elsewhere").c_str(), HostPath(kBackup).c_str());
             Own(kBackup, kOtherUser);
         },
         [&] {
             char target[512] = {};
             EXPECT_GT(readlink(HostPath(kBackup).c_str(), target, sizeof target - 1), 0);
             EXPECT_EQ(ReadHostFile("elsewhere"), othersOriginal);
         }},
        {"another user's pipe",
         [&] {
             mkfifo(HostPath(kBackup).c_str(), 0600);
             Own(kBackup, kOtherUser);
         },
         [&] {
             struct stat info {};
             EXPECT_EQ(lstat(HostPath(kBackup).c_str(), &info), 0);
             EXPECT_TRUE(S_ISFIFO(info.st_mode));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.plant();
        LogCapture log;
        notifications.Clear();
        ConnectUntilSettled();
        EXPECT_EQ(ConnectionState(), GSM::Disconnected);
        ASSERT_TRUE(notifications.WaitForErrors(1, std::chrono::milliseconds(3000)));
        EXPECT_EQ(notifications.Errors().front().code, KtErrorSystemCommandFailed);
        EXPECT_TRUE(log.Contains("belongs to another user; leaving it and resolv.conf alone"));
        EXPECT_EQ(ReadHostFile("etc/resolv.conf"), kOriginalResolvConf);
        c.check();
        unlink(HostPath(kBackup).c_str());
    }
}

// Name-server files are small; a larger one is refused, not read whole.
TEST_F(HostSafety, OversizedNameServerFilesAreRefused) {
    {
        SCOPED_TRACE("an own backup at start");
        WriteHostFile(kBackup, kOversized);
        WriteHostFile("etc/resolv.conf", kConnectedResolvConf);
        LogCapture log;
        Restart();
        EXPECT_TRUE(log.Contains("it is larger than 64 KiB"));
        EXPECT_EQ(ReadHostFile("etc/resolv.conf"), kConnectedResolvConf);
        EXPECT_EQ(ReadHostFile(kBackup).size(), kOversized.size());
        unlink(HostPath(kBackup).c_str());
    }
    {
        SCOPED_TRACE("resolv.conf at connect");
        WriteHostFile("etc/resolv.conf", kOversized);
        ASSERT_TRUE(PlugInitialized());
        LogCapture log;
        ConnectUntilSettled();
        EXPECT_EQ(ConnectionState(), GSM::Disconnected);
        EXPECT_TRUE(log.Contains("/etc/resolv.conf is larger than 64 KiB"));
        EXPECT_EQ(ReadHostFile("etc/resolv.conf").size(), kOversized.size());
        EXPECT_FALSE(HostFileExists(kBackup));
    }
}

// A run killed between creating a temporary file of the backup or of
// resolv.conf itself and renaming it leaves the file; the next start removes
// exactly those (named as only this program names them), and nothing another
// program or user left beside them.
TEST_F(HostSafety, StaleTemporaryBackupsAreRemovedAtStart) {
    struct Case {
        const char* name;
        bool link;
        uid_t owner;
        bool removed;
    } cases[] = {
        {"etc/resolv.conf.vyn0_backup.vyn0_new.Ab12Cd", false, 0, true},
        {"etc/resolv.conf.vyn0_backup.vyn0_new.zzzzzz", false, 0, true},
        {"etc/resolv.conf.vyn0_backup.vyn0_new.Ab12C", false, 0, false},
        {"etc/resolv.conf.vyn0_backup.vyn0_new.Ab12Cd7", false, 0, false},
        {"etc/resolv.conf.vyn0_backup.vyn0_new.Ab-2Cd", false, 0, false},
        {"etc/resolv.conf.vyn0_backup.vyn0_new.Link01", true, 0, false},
        {"etc/resolv.conf.vyn0_backup.vyn0_new.Other1", false, kOtherUser, false},
        {"etc/resolv.conf.vyn0_new.a1B2c3", false, 0, true},
        {"etc/resolv.conf.vyn0_new.a1B2c", false, 0, false},
        {"etc/resolv.conf.vyn0_new.Link02", true, 0, false},
        {"etc/resolv.conf.vyn0_new.Other2", false, kOtherUser, false},
        // Another program's temporary file of resolv.conf.
        {"etc/resolv.conf.Ab12Cd", false, 0, false},
    };
    for (Case& c : cases) {
        c.owner = c.owner == 0 ? geteuid() : c.owner;
        if (c.link) {
            symlink(HostPath("etc/resolv.conf").c_str(), HostPath(c.name).c_str());
        } else {
            WriteHostFile(c.name, "nameserver 192.0.2.53\n");
            if (c.owner != geteuid() && geteuid() == 0) Own(c.name, c.owner);
        }
    }
    Restart();
    for (const Case& c : cases) {
        if (c.owner != geteuid() && geteuid() != 0) continue;  // could not be planted
        EXPECT_EQ(HostFileExists(c.name), !c.removed) << c.name;
    }
    EXPECT_EQ(ReadHostFile("etc/resolv.conf"), kOriginalResolvConf);
}

// ifconfig, route and resolvconf see a fixed environment, nothing of the
// caller's.
TEST_F(HostSafety, StartedProgramsGetAFixedEnvironment) {
    const std::string dump = HostPath("ifconfig-environment");
    {
        std::ofstream script(HostPath("sbin/ifconfig"));
        script << "#!/bin/sh\n/usr/bin/env > '" << dump << "'\n";
    }
    chmod(HostPath("sbin/ifconfig").c_str(), 0755);
    setenv("KITE_PROBE_SECRET", "from-the-caller", 1);
    setenv("LD_LIBRARY_PATH", "/tmp/planted", 1);
    ASSERT_TRUE(PlugInitialized());
    ConnectUntilSettled();
    unsetenv("KITE_PROBE_SECRET");
    unsetenv("LD_LIBRARY_PATH");
    std::vector<std::string> variables;
    std::istringstream lines(ReadHostFile("ifconfig-environment"));
    for (std::string line; std::getline(lines, line);) {
        // The shell adds its own working directory and level.
        if (line.rfind("PWD=", 0) == 0 || line.rfind("SHLVL=", 0) == 0 ||
            line.rfind("OLDPWD=", 0) == 0 || line.rfind("_=", 0) == 0) {
            continue;
        }
        variables.push_back(line);
    }
    std::sort(variables.begin(), variables.end());
    EXPECT_EQ(variables,
              std::vector<std::string>({"LANG=C", "PATH=/usr/sbin:/usr/bin:/sbin:/bin"}));
    KtDisconnect();
}
