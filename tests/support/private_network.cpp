// SPDX-License-Identifier: GPL-2.0-or-later
#include "support/private_network.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace {

// Only the variable's presence matters, not its value; the outer run sets it to 1 for the inner
// run.
constexpr const char* kInsideVariable = "KITE_CONNECTION_TEST_INSIDE";

// Must run inside a test body, since it uses the running test's info; for Suite.Name it gives
// "--gtest_filter=Suite.Name".
std::string CurrentTestFilter() {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name();
}

// A missing or unreadable file gives an empty string.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The arguments and environment for running this test again.
struct Relaunch {
    std::vector<std::string> arguments;
    std::vector<std::string> environment;
    std::vector<char*> argv;
    std::vector<char*> envp;

    // argv and envp point into the strings of arguments and environment, so they are taken only
    // after both vectors are complete, and stay valid only while this object lives.
    explicit Relaunch(const std::vector<std::string>& extra) {
        // /proc/self/exe runs the same test binary again, however it was started.
        arguments = {"/proc/self/exe", CurrentTestFilter(), "--gtest_color=no"};
        for (char** entry = environ; *entry != nullptr; ++entry) environment.push_back(*entry);
        // Extra entries come after the inherited ones.
        for (const std::string& entry : extra) environment.push_back(entry);
        for (std::string& a : arguments) argv.push_back(&a[0]);
        argv.push_back(nullptr);
        for (std::string& e : environment) envp.push_back(&e[0]);
        envp.push_back(nullptr);
    }
};

}  // namespace

bool InsidePrivateNetwork() {
    return getenv(kInsideVariable) != nullptr;
}

void RunCurrentTestInPrivateNetwork(int timeoutSeconds) {
    // GTEST_SKIP only returns from this function; the caller's "return
    // RunCurrentTestInPrivateNetwork()" ends the test too.
    if (geteuid() != 0) GTEST_SKIP() << "needs root: private network and mount namespaces";
    // A snapshot of the host's resolv.conf, compared after the inner run.
    const std::string hostResolvConf = ReadFile("/etc/resolv.conf");
    // Built before the fork, so the child needs no allocation, only the system calls below.
    Relaunch relaunch({std::string(kInsideVariable) + "=1"});
    // Flushes pending output so what was printed so far appears before the inner run's output.
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        // Only system calls from here on: the parent may have threads.
        if (unshare(CLONE_NEWNET | CLONE_NEWNS) != 0) _exit(90);
        // Recursively makes every mount private, so the tmpfs and bind mounts of the inner run do
        // not reach the host's namespace; exit codes 90, 91 and 92 tell which step failed.
        if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) _exit(91);
        execve(relaunch.argv[0], relaunch.argv.data(), relaunch.envp.data());
        _exit(92);
    }
    // A failed fork ends the outer test here.
    ASSERT_GT(child, 0);
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    // Checks every 20 ms; with the default 120 s, a child still running after that is killed with
    // SIGKILL and reaped.
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            ADD_FAILURE() << "the inner run took longer than " << timeoutSeconds << " s";
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Only a normal exit with status 0 passes; a killed child or a failed namespace step fails
    // this check.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the inner run failed (status " << status << "); its output is above";
    // The outer process is still in the host's mount namespace, so this reads the machine's real
    // file.
    EXPECT_EQ(ReadFile("/etc/resolv.conf"), hostResolvConf) << "the machine's own file changed";
}

int StartCurrentTestAgain(const std::vector<std::string>& environment) {
    Relaunch relaunch(environment);
    pid_t child = -1;
    // Runs in the caller's namespaces with inherited stdio; the caller must reap the pid, and -1
    // means the spawn failed.
    if (posix_spawn(&child, relaunch.argv[0], nullptr, nullptr, relaunch.argv.data(),
                    relaunch.envp.data()) != 0) {
        return -1;
    }
    return child;
}

ProgramOutput Capture(const std::vector<std::string>& argv) {
    ProgramOutput result;
    int pipeEnds[2];
    // On any failure before the spawn, status stays -1 and output stays empty.
    if (pipe2(pipeEnds, O_CLOEXEC) != 0) return result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    // Standard error goes to /dev/null, so only standard output is collected.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // Copied because posix_spawn needs non-const char pointers.
    std::vector<std::string> copy = argv;
    std::vector<char*> arguments;
    for (std::string& a : copy) arguments.push_back(&a[0]);
    arguments.push_back(nullptr);
    pid_t child = -1;
    const int error =
        posix_spawn(&child, arguments[0], &actions, nullptr, arguments.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent closes its write end, so the read loop ends at end of file when the child exits
    // or closes its output.
    close(pipeEnds[1]);
    if (error == 0) {
        char buffer[4096];
        ssize_t count;
        while ((count = read(pipeEnds[0], buffer, sizeof buffer)) > 0) {
            result.output.append(buffer, static_cast<size_t>(count));
        }
        // The wait comes after draining the pipe, so a child with more output than the pipe holds
        // cannot block.
        waitpid(child, &result.status, 0);
    }
    close(pipeEnds[0]);
    return result;
}

bool MountPrivateEtc(const std::string& staging, std::string* error) {
    // An existing directory is accepted, since mkdir's result is not checked.
    mkdir(staging.c_str(), 0755);
    if (mount("tmpfs", staging.c_str(), "tmpfs", 0, "size=64m,mode=0755") != 0) {
        *error = "tmpfs on " + staging + " failed";
        return false;
    }
    // "/etc/." copies the directory's contents, dot files included, into the staging directory; -a
    // keeps owners, modes and links.
    const ProgramOutput copy = Capture({"/bin/cp", "-a", "/etc/.", staging});
    if (copy.status != 0) {
        *error = "copying /etc failed";
        return false;
    }
    // Bind-mounts the copy over /etc, so later edits in this mount namespace change only the copy.
    if (mount(staging.c_str(), "/etc", nullptr, MS_BIND, nullptr) != 0) {
        *error = "binding the copy over /etc failed";
        return false;
    }
    return true;
}
