/*
 * Runs one test in its own network namespace by starting this test binary again for just that
 * test, and runs helper programs while capturing their standard output.
 * RunCurrentTestInPrivateNetwork forks a child that calls unshare and then execve on
 * /proc/self/exe with a gtest filter for the current test, adding a marker variable to the
 * environment. InsidePrivateNetwork looks for that variable, so the inner run goes on to the test
 * body instead of forking again. The parent polls the child until a deadline. RunProgram spawns a
 * command with its stdout on a pipe, reads the pipe to end of file and returns the exit status.
 */
#include "kitectl/private_network.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

extern char** environ;

namespace {

constexpr const char* kInsideVariable = "KITECTL_TEST_INSIDE_NETWORK";

}  // namespace

// Only whether the variable is present counts; its value is never read.
bool InsidePrivateNetwork() {
    return getenv(kInsideVariable) != nullptr;
}

void RunCurrentTestInPrivateNetwork(int timeoutSeconds) {
    // unshare(CLONE_NEWNET) needs privilege, so the test is skipped unless the effective user is
    // root.
    if (geteuid() != 0) GTEST_SKIP() << "needs root: a private network namespace for vyn0";
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string filter =
        std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name();
    // /proc/self/exe starts this same binary again, whatever path it was first started from.
    std::string self = "/proc/self/exe";
    std::string color = "--gtest_color=no";
    char* argv[] = {&self[0], &filter[0], &color[0], nullptr};
    std::vector<std::string> environment;
    // envp points into the strings held by environment, so environment must not change after envp
    // is built.
    for (char** entry = environ; *entry != nullptr; ++entry) environment.push_back(*entry);
    environment.push_back(std::string(kInsideVariable) + "=1");
    std::vector<char*> envp;
    for (std::string& entry : environment) envp.push_back(&entry[0]);
    envp.push_back(nullptr);
    // Text already buffered is written out before the inner run starts writing to the same
    // streams.
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        // Only system calls from here on: the parent may have threads.
        if (unshare(CLONE_NEWNET) != 0) _exit(90);
        execve(argv[0], argv, envp.data());
        _exit(91);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    // The parent polls with WNOHANG every 20 ms rather than blocking, so it can enforce the
    // deadline (120 s by default).
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            // The blocking waitpid after SIGKILL reaps the killed child.
            waitpid(child, &status, 0);
            ADD_FAILURE() << "the inner run took longer than " << timeoutSeconds << " s";
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the inner run failed (status " << status << "); its output is above";
}

ProgramResult RunProgram(const std::vector<std::string>& argv) {
    ProgramResult result;
    int pipeEnds[2];
    // If the pipe cannot be made, the result keeps status -1 and empty output. O_CLOEXEC keeps
    // both ends out of the child, apart from the dup2 copy on stdout.
    if (pipe2(pipeEnds, O_CLOEXEC) != 0) return result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // The arguments are copied because posix_spawn takes non-const char pointers. arguments[0] is
    // used as a path, with no PATH search.
    std::vector<std::string> copy = argv;
    std::vector<char*> arguments;
    for (std::string& a : copy) arguments.push_back(&a[0]);
    arguments.push_back(nullptr);
    pid_t child = -1;
    const int error =
        posix_spawn(&child, arguments[0], &actions, nullptr, arguments.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent closes its write end, so read returns 0 once the child's stdout closes.
    close(pipeEnds[1]);
    if (error == 0) {
        char buffer[4096];
        ssize_t count;
        while ((count = read(pipeEnds[0], buffer, sizeof buffer)) > 0) {
            result.output.append(buffer, static_cast<size_t>(count));
        }
        int status = 0;
        waitpid(child, &status, 0);
        // A child ended by a signal reports -1, as does a failed spawn.
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    close(pipeEnds[0]);
    return result;
}
