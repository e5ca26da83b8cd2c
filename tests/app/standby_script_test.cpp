// SPDX-License-Identifier: GPL-2.0-or-later
// The standby-script patch in a private root (KITE_ROOT), one case per
// situation a real system can present.
#include "app/standby_script.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <future>
#include <sstream>
#include <string>
#include <vector>

#include "app/app_log.h"
#include "kite/frame/log.h"

namespace {

// kHead is the expected start of every patched script: the required first line, then the
// notification line right after it. A patched script should equal kHead followed by whatever came
// after the original's first line.
const std::string kHead = std::string(kStandbyFirstLine) + kStandbyNotificationLine;

// The whole file is read through rdbuf. A missing file gives an empty string rather than an error,
// so a content check fails visibly instead of throwing.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

// chmod runs after the write so the file gets exactly this mode, whatever the umask is and
// whatever mode an existing file had before.
void WriteFile(const std::string& path, const std::string& content, mode_t mode = 0644) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
    chmod(path.c_str(), mode);
}

// lstat is used so a symbolic link counts as present even when its target is gone; the
// dangling-link and refused-object cases rely on that.
bool Exists(const std::string& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}

// stat follows links and only the permission, setuid, setgid and sticky bits are kept. A path that
// cannot be stat'ed gives 0, a mode no case expects.
mode_t ModeOf(const std::string& path) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0) return 0;
    return info.st_mode & 07777;
}

class StandbyScriptTest : public testing::Test {
  protected:
    // Each test gets a fresh tree with etc/acpi inside it. KITE_ROOT points the code under test at
    // that tree, logging is switched on, and every log text is collected into log in order.
    void SetUp() override {
        char pattern[] = "/tmp/standby_root_XXXXXX";
        // mkdtemp creates the directory and overwrites the XXXXXX inside pattern, so pattern holds
        // the real name afterwards.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        // Readable by an unprivileged user too (the no-write-access case).
        chmod(root.c_str(), 0755);
        mkdir((root + "/etc").c_str(), 0755);
        mkdir((root + "/etc/acpi").c_str(), 0755);
        // These are the three names the tests watch: the script, the copy the patch builds beside
        // it and then moves over it, and the backup of the original.
        script = root + "/etc/acpi/suspend2ram.sh";
        patched = root + "/etc/acpi/suspend2ram_vyn.sh";
        backup = root + "/etc/acpi/suspend2ram_vyn.bak";
        setenv("KITE_ROOT", root.c_str(), 1);
        KtSetLogging(true);
        // The sink captures this. TearDown removes the sink before the fixture goes away, so no
        // later log call writes into a destroyed vector.
        SetAppLogSink([this](const std::string& text) { log.push_back(text); });
    }

    void TearDown() override {
        SetAppLogSink({});
        KtSetLogging(false);
        unsetenv("KITE_ROOT");
        // The tree is removed by a shell command with the path in single quotes. Tests that lock a
        // folder restore its mode first, so the removal succeeds.
        const std::string command = "rm -rf '" + root + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }

    // Only the files the patch may touch, so a case can say "nothing else".
    std::vector<std::string> AcpiFiles() const {
        std::vector<std::string> present;
        for (const std::string& path : {script, patched, backup}) {
            // Paths are given relative to root, for example "/etc/acpi/suspend2ram.sh", so
            // expectations do not depend on the random temporary name.
            if (Exists(path)) present.push_back(path.substr(root.size()));
        }
        return present;
    }

    std::string root, script, patched, backup;
    std::vector<std::string> log;
};

// The notification line must be one newline-terminated shell line. It finds the program by command
// name with -C and sends it PWR without needing sudo.
TEST_F(StandbyScriptTest, NotificationLineSignalsTheProgramWithoutSudo) {
    EXPECT_EQ(std::string(kStandbyFirstLine), "#!/bin/sh\n");
    const std::string line = kStandbyNotificationLine;
    EXPECT_EQ(line.back(), '\n');
    EXPECT_EQ(line.find('\n'), line.size() - 1);  // exactly one line
    EXPECT_NE(line.find("-C WayfarerlinkConnect"), std::string::npos);
    EXPECT_NE(line.find("PWR"), std::string::npos);
    EXPECT_EQ(line.find("sudo"), std::string::npos);
}

TEST_F(StandbyScriptTest, NoScriptCreatesNothing) {
    // With no script under the root, the result is NoScript, nothing is created and exactly one
    // message is logged.
    EXPECT_EQ(PatchStandbyScript(), StandbyPatch::NoScript);
    EXPECT_TRUE(AcpiFiles().empty());
    EXPECT_EQ(log, std::vector<std::string>{
                       "Could not open the standby script, probably incompatible system or "
                       "insufficient rights.\n"});
}

TEST_F(StandbyScriptTest, ForeignFirstLineIsLeftAlone) {
    // Each content differs from the required first line in one way: another interpreter, a comment
    // before it, an empty line before it, an option after it, or a longer name without a newline.
    // None may match, and both the file and the file set must stay unchanged.
    for (const std::string content :
         {"#!/bin/bash\nsync\n", "# suspend to RAM\n#!/bin/sh\n", "\n#!/bin/sh\necho hi\n",
          "#!/bin/sh -e\nsync\n", "#!/bin/shell\n"}) {
        // log is cleared for each content so every iteration expects exactly one message.
        log.clear();
        WriteFile(script, content);
        EXPECT_EQ(PatchStandbyScript(), StandbyPatch::ForeignFirstLine) << content;
        EXPECT_EQ(ReadFile(script), content);
        EXPECT_EQ(AcpiFiles(), std::vector<std::string>{"/etc/acpi/suspend2ram.sh"});
        EXPECT_EQ(log, std::vector<std::string>{"First line of the standby script does not "
                                                "match, skipping its patching\n"});
    }
}

TEST_F(StandbyScriptTest, ScriptShorterThanTheFirstLineIsReported) {
    // "#!/bin/sh" is nine bytes, one short of the ten-byte first line with its newline. Only the
    // message prefix and the final newline are checked, because the text in parentheses is not
    // fixed here.
    WriteFile(script, "#!/bin/sh");
    EXPECT_EQ(PatchStandbyScript(), StandbyPatch::TooShort);
    EXPECT_EQ(ReadFile(script), "#!/bin/sh");
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].rfind("Standby script is either too short or cannot read it (", 0), 0u);
    EXPECT_EQ(log[0].back(), '\n');
}

TEST_F(StandbyScriptTest, FirstLineOnlyBecomesExactlyTheTwoLines) {
    // A script made of exactly the first line becomes just the two header lines. Its 0700 mode
    // must survive, the backup holds the original, and no patched copy is left behind.
    WriteFile(script, kStandbyFirstLine, 0700);
    EXPECT_EQ(PatchStandbyScript(), StandbyPatch::Patched);
    EXPECT_EQ(ReadFile(script), kHead);
    EXPECT_EQ(ModeOf(script), 0700u);  // the script's own mode
    EXPECT_EQ(ReadFile(backup), kStandbyFirstLine);
    EXPECT_FALSE(Exists(patched));
    EXPECT_EQ(log, (std::vector<std::string>{"Patching standby script...\n",
                                             "Patching the standby script was successful!\n"}));
}

TEST_F(StandbyScriptTest, RestOfTheScriptFollowsTheNotificationLine) {
    // 40 bytes, and scripts that end exactly on and across the copy chunks.
    for (const std::size_t restLength : {30u, 256u, 257u, 1000u}) {
        std::string rest;
        // The rest cycles through a to z, so a lost or doubled chunk changes the content. Its last
        // byte becomes a newline; with the ten-byte first line, 30 gives a 40-byte script.
        for (std::size_t i = 0; i < restLength; ++i) rest += static_cast<char>('a' + i % 26);
        rest.back() = '\n';
        const std::string original = kStandbyFirstLine + rest;
        WriteFile(script, original);
        EXPECT_EQ(PatchStandbyScript(), StandbyPatch::Patched) << restLength;
        EXPECT_EQ(ReadFile(script), kHead + rest) << restLength;
        // Each iteration starts from an unpatched script, and the backup must equal the current
        // original each time. A fresh patch therefore replaces an existing backup, unlike the
        // AlreadyPatched case.
        EXPECT_EQ(ReadFile(backup), original) << restLength;
    }
}

TEST_F(StandbyScriptTest, SecondStartFindsTheLineAndKeepsTheFirstBackup) {
    const std::string original = "#!/bin/sh\n/usr/sbin/pm-suspend\n";
    WriteFile(script, original);
    ASSERT_EQ(PatchStandbyScript(), StandbyPatch::Patched);
    const std::string patchedOnce = ReadFile(script);
    log.clear();

    // A second run on the already patched script must recognise the line, leave the script byte
    // for byte, and not replace the backup with patched content.
    EXPECT_EQ(PatchStandbyScript(), StandbyPatch::AlreadyPatched);
    EXPECT_EQ(ReadFile(script), patchedOnce);
    EXPECT_EQ(ReadFile(backup), original);
    EXPECT_EQ(log, std::vector<std::string>{"Standby script looks properly patched.\n"});
}

// A script patched by an earlier version carries that version's line: it is
// patched already, and the backup keeps the original.
TEST_F(StandbyScriptTest, EarlierVersionsLineCountsAsPatched) {
    const std::string original = "#!/bin/sh\n/usr/sbin/pm-suspend\n";
    // The backup is written first so the test can check that the AlreadyPatched path leaves it
    // alone.
    WriteFile(backup, original);
    const std::string patchedEarlier =
        std::string(kStandbyFirstLine) + kStandbyEarlierNotificationLine + "/usr/sbin/pm-suspend\n";
    WriteFile(script, patchedEarlier, 0755);
    // The constant's length is pinned at 66 bytes, so any change to
    // kStandbyEarlierNotificationLine shows up here.
    EXPECT_EQ(std::string(kStandbyEarlierNotificationLine).size(), 66u);
    EXPECT_EQ(PatchStandbyScript(), StandbyPatch::AlreadyPatched);
    EXPECT_EQ(ReadFile(script), patchedEarlier);
    EXPECT_EQ(ReadFile(backup), original);
    EXPECT_FALSE(Exists(patched));
}

// Whatever stands at the patched copy's name is replaced, never written
// through; the script's mode is kept.
TEST_F(StandbyScriptTest, PatchedCopyNeverFollowsALinkAndKeepsTheMode) {
    // victim is a file outside etc/acpi that the link points to. Each case must leave it with its
    // content and mode 0600, or leave it absent when the link was dangling.
    const std::string victim = root + "/victim";
    struct Case {
        const char* name;
        mode_t scriptMode;
        bool dangling;
    } cases[] = {
        {"link to a file", 0750, false},
        {"dangling link", 0755, true},
        {"link to a file, other mode", 0700, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the backup and victim are removed each round. The link at the patched name must
        // already have been removed by the patch, or the symlink call in the next round fails.
        unlink(backup.c_str());
        unlink(victim.c_str());
        if (!c.dangling) WriteFile(victim, "precious\n", 0600);
        ASSERT_EQ(symlink(victim.c_str(), patched.c_str()), 0);
        WriteFile(script, "#!/bin/sh\nsync\n", c.scriptMode);
        EXPECT_EQ(PatchStandbyScript(), StandbyPatch::Patched);
        EXPECT_EQ(ReadFile(script), kHead + "sync\n");
        EXPECT_EQ(ModeOf(script), c.scriptMode);
        EXPECT_FALSE(Exists(patched));
        if (c.dangling) {
            EXPECT_FALSE(Exists(victim));
        } else {
            EXPECT_EQ(ReadFile(victim), "precious\n");
            EXPECT_EQ(ModeOf(victim), 0600u);
        }
    }
}

TEST_F(StandbyScriptTest, LineElsewhereInTheScriptStillGetsInsertedSecond) {
    const std::string original =
        std::string(kStandbyFirstLine) + "sync\n" + kStandbyNotificationLine;
    WriteFile(script, original);
    EXPECT_EQ(PatchStandbyScript(), StandbyPatch::Patched);
    // substr(10) drops the ten-byte "#!/bin/sh\n", so the expected script is kHead, then "sync\n",
    // then the notification line again. A line that is not in second place does not count as
    // patched.
    EXPECT_EQ(ReadFile(script), kHead + original.substr(10));
}

TEST_F(StandbyScriptTest, LeftoverTempFileFromAnEarlierFailureIsReplaced) {
    // The leftover is longer than the new copy, so any trailing garbage would show that the copy
    // was written over in place instead of truncated or replaced.
    WriteFile(patched, "garbage from an interrupted run that is longer than the script\n");
    WriteFile(script, "#!/bin/sh\nsync\n");
    EXPECT_EQ(PatchStandbyScript(), StandbyPatch::Patched);
    EXPECT_EQ(ReadFile(script), kHead + "sync\n");
    EXPECT_FALSE(Exists(patched));
}

TEST_F(StandbyScriptTest, FailedRenameLeavesTheScriptInPlace) {
    const std::string original = "#!/bin/sh\nsync\n";
    WriteFile(script, original);
    // A non-empty directory where the backup goes: it cannot be deleted
    // nor replaced.
    mkdir(backup.c_str(), 0755);
    WriteFile(backup + "/keep", "x");

    EXPECT_EQ(PatchStandbyScript(), StandbyPatch::CannotRenameScript);
    EXPECT_EQ(ReadFile(script), original);
    EXPECT_EQ(ReadFile(patched), kHead + "sync\n");  // stays for the next start
    // Two messages are expected: the start message from the other cases, then the rename failure.
    // Its errno text in parentheses is not compared.
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[1].rfind("Could not rename standby script (", 0), 0u);
}

TEST_F(StandbyScriptTest, NoWriteAccessLeavesTheScriptUntouched) {
    const std::string original = "#!/bin/sh\nsync\n";
    WriteFile(script, original);
    // The folder is made read-only so no new file can be created in it. It is made writable again
    // after the child exits, so TearDown can delete the tree.
    chmod((root + "/etc/acpi").c_str(), 0555);

    // Root writes anywhere; an ordinary user is what this case is about, so
    // as root the patch runs in a child that has dropped to "nobody".
    int pipeFds[2];
    // The pipe carries the child's log back to the parent. After fork, the child's appends to log
    // would only reach its own copy of the vector.
    ASSERT_EQ(pipe(pipeFds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(pipeFds[0]);
        // The child changes to uid and gid 65534 only when it runs as root. setgid comes first
        // because the group can no longer be changed once setuid has dropped root. Exit code 2
        // marks a failed change.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(2);
        SetAppLogSink([&](const std::string& text) {
            if (write(pipeFds[1], text.data(), text.size()) < 0) _exit(3);
        });
        // The child reports through its exit status only: 0 means CannotCreateTemp. _exit keeps it
        // from returning into the test framework.
        _exit(PatchStandbyScript() == StandbyPatch::CannotCreateTemp ? 0 : 1);
    }
    close(pipeFds[1]);
    std::string childLog;
    char buffer[256];
    // The read loop ends at end of file, which comes when the child exits. It can only come
    // because the parent closed its own write end first.
    for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;) childLog.append(buffer, n);
    close(pipeFds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    chmod((root + "/etc/acpi").c_str(), 0755);

    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << childLog;
    EXPECT_EQ(childLog,
              "Patching standby script...\n"
              "Could not create/open temp patch file, insufficient rights (" +
                  std::to_string(EACCES) + ")\n");
    EXPECT_EQ(ReadFile(script), original);
    EXPECT_EQ(AcpiFiles(), std::vector<std::string>{"/etc/acpi/suspend2ram.sh"});
}

TEST_F(StandbyScriptTest, NothingIsLoggedWithoutTheLogOption) {
    // Logging is switched off after SetUp turned it on. The sink is still installed, so any
    // message would still appear in log.
    KtSetLogging(false);
    WriteFile(script, "#!/bin/sh\nsync\n");
    EXPECT_EQ(PatchStandbyScript(), StandbyPatch::Patched);
    EXPECT_TRUE(log.empty());
}

TEST_F(StandbyScriptTest, PatchedScriptSignalsTheProgramAndRunsTheRest) {
    // A stand-in for the program: the default action of SIGPWR ends it.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t program = fork();
    ASSERT_GE(program, 0);
    if (program == 0) {
        // The forked child keeps the default action for SIGPWR, so receiving the signal ends it.
        // Only then does it report ready.
        signal(SIGPWR, SIG_DFL);
        if (write(ready[1], "r", 1) != 1) _exit(2);
        for (;;) pause();
    }
    close(ready[1]);
    char byte;
    // The parent blocks until the child has set its signal action, so the signal cannot arrive
    // before that.
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    close(ready[0]);
    // A ps that answers for this program only, so no other process on the
    // machine is touched, and records how it was asked.
    const std::string bin = root + "/bin";
    mkdir(bin.c_str(), 0755);
    // The ps found first on PATH records its arguments and prints one line, a space followed by
    // the child's pid, so the notification line can only reach that process.
    WriteFile(bin + "/ps",
              "#!/bin/sh\necho \"$@\" > '" + root + "/ps-arguments'\necho ' " +
                  std::to_string(program) + "'\n",
              0755);
    WriteFile(script, "#!/bin/sh\necho rest > '" + root + "/rest-ran'\n");
    ASSERT_EQ(PatchStandbyScript(), StandbyPatch::Patched);

    // bin is put in front of the inherited PATH, so the script's ps is the one written above and
    // every other command still resolves.
    const std::string command = "PATH='" + bin + "':\"$PATH\" /bin/sh '" + script + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);

    int status = 0;
    ASSERT_EQ(waitpid(program, &status, 0), program);
    // The child must have ended by SIGPWR, proving the notification line signalled the pid that ps
    // printed.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGPWR);
    EXPECT_EQ(ReadFile(root + "/ps-arguments"), "-o pid= -C WayfarerlinkConnect\n");
    EXPECT_EQ(ReadFile(root + "/rest-ran"), "rest\n");
}

}  // namespace

namespace {

// What someone who can write the scripts folder may put at the script's
// name: none is read, followed or waited for, and nothing is written.
TEST_F(StandbyScriptTest, HostileScriptsAreRefusedAtOnceAndNothingIsWritten) {
    // These paths lie outside etc/acpi, so AcpiFiles does not list them. They are removed together
    // with the script before each case.
    const std::string elsewhere = root + "/elsewhere.sh";
    const std::string secondName = root + "/second-name.sh";
    struct Case {
        const char* name;
        // make builds one kind of object at the script path. An ASSERT inside it only returns from
        // the lambda.
        std::function<void()> make;
    };
    const std::vector<Case> cases = {
        {"link to a script",
         [&] {
             WriteFile(elsewhere, "#!/bin/sh\nsync\n", 0755);
             ASSERT_EQ(symlink(elsewhere.c_str(), script.c_str()), 0);
         }},
        {"FIFO", [&] { ASSERT_EQ(mkfifo(script.c_str(), 0755), 0); }},
        {"folder", [&] { ASSERT_EQ(mkdir(script.c_str(), 0755), 0); }},
        {"second name",
         [&] {
             WriteFile(script, "#!/bin/sh\nsync\n", 0755);
             ASSERT_EQ(link(script.c_str(), secondName.c_str()), 0);
         }},
        {"larger than a script",
         [&] {
             WriteFile(script, "#!/bin/sh\nsync\n", 0755);
             // truncate extends the file to one byte more than kStandbyScriptMaxBytes.
             ASSERT_EQ(truncate(script.c_str(), kStandbyScriptMaxBytes + 1), 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string command =
            "rm -rf '" + script + "' '" + elsewhere + "' '" + secondName + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
        c.make();
        log.clear();
        // The patch runs on its own thread so a call that blocks, such as opening a FIFO with no
        // writer, shows up as a timeout instead of hanging the suite.
        std::future<StandbyPatch> result = std::async(std::launch::async, PatchStandbyScript);
        if (result.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
            ADD_FAILURE() << "the patch waits";
            // A non-blocking open for writing lets a reader blocked opening the FIFO go on, so
            // result.get() below can return.
            const int writer = open(script.c_str(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0) close(writer);
        }
        EXPECT_EQ(result.get(), StandbyPatch::Refused);
        EXPECT_EQ(log, std::vector<std::string>{"Could not open the standby script, probably "
                                                "incompatible system or insufficient rights.\n"});
        EXPECT_EQ(AcpiFiles(), std::vector<std::string>{"/etc/acpi/suspend2ram.sh"});
        // c.name is a const char*, so it is turned into a std::string to compare text rather than
        // pointers.
        if (c.name == std::string("link to a script")) {
            EXPECT_EQ(ReadFile(elsewhere), "#!/bin/sh\nsync\n");
        }
    }
}

// The patched script is root's when the script was, whoever ran the patch.
TEST_F(StandbyScriptTest, PatchedScriptKeepsItsOwnerAndMode) {
    if (geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
    WriteFile(script, "#!/bin/sh\nsync\n", 0750);
    // The script belongs to 65534, so the new file put in its place must be given that owner and
    // group rather than the runner's.
    ASSERT_EQ(chown(script.c_str(), 65534, 65534), 0);
    EXPECT_EQ(PatchStandbyScript(), StandbyPatch::Patched);
    struct stat info {};
    ASSERT_EQ(stat(script.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 65534u);
    EXPECT_EQ(info.st_gid, 65534u);
    EXPECT_EQ(info.st_mode & 07777, 0750u);
    EXPECT_EQ(ReadFile(script), kHead + "sync\n");
}

// A user who may write the scripts folder runs the program: root's script
// would become that user's, so it is left as it is.
TEST_F(StandbyScriptTest, AUserWhoCannotKeepTheOwnerLeavesRootsScript) {
    if (geteuid() != 0) GTEST_SKIP() << "a script of root's and a user beside it need root";
    const std::string original = "#!/bin/sh\nsync\n";
    WriteFile(script, original, 0755);
    // The folder is opened to everyone, so the unprivileged child can create files in it. The
    // expected result is CannotSetMode, with the original left in place and no backup made.
    chmod((root + "/etc/acpi").c_str(), 0777);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
        // The child drops its log text; only its exit status carries the result.
        SetAppLogSink([](const std::string&) {});
        _exit(PatchStandbyScript() == StandbyPatch::CannotSetMode ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    chmod((root + "/etc/acpi").c_str(), 0755);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    struct stat info {};
    ASSERT_EQ(stat(script.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 0u);
    EXPECT_EQ(ReadFile(script), original);
    EXPECT_FALSE(Exists(backup));
}

}  // namespace
