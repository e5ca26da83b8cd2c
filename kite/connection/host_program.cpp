// SPDX-License-Identifier: LGPL-2.1-or-later
#include "kite/connection/host_program.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "kite/frame/log.h"
#include "kite/frame/result.h"

namespace {

// The programs get a fixed environment of their own, never the caller's:
// nothing the user's session sets (a library path, a locale, a variable a
// program reads) can change what they do or learn from it.
char* const kProgramEnvironment[] = {const_cast<char*>("PATH=/usr/sbin:/usr/bin:/sbin:/bin"),
                                     const_cast<char*>("LANG=C"), nullptr};

// What a shell answers for a program it cannot start.
constexpr int kShellNotFound = 127;
constexpr int kShellNotExecutable = 126;

// Frees the spawn attributes and file actions on every path.
struct SpawnSetup {
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_t actions;
    SpawnSetup() {
        posix_spawnattr_init(&attributes);
        posix_spawn_file_actions_init(&actions);
    }
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
};

// The child starts with no blocked signals and the default handling of the
// signals the library or the application catch.
void ResetSignals(posix_spawnattr_t& attributes) {
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int signal : {SIGPIPE, SIGUSR1, SIGPWR, SIGCHLD}) sigaddset(&defaults, signal);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
}

}  // namespace

namespace {

// The descriptor a passed one becomes in the program.
constexpr int kPassedDescriptor = 3;

int Run(const std::vector<std::string>& argv, const char* stdinPath, int passed,
        char* const* environment) {
    if (argv.empty()) KtThrow(KtErrorInvalidArgument);
    std::vector<char*> arguments;
    for (const std::string& argument : argv)
        arguments.push_back(const_cast<char*>(argument.c_str()));
    arguments.push_back(nullptr);

    // Opened here, so that a missing input is not taken for a missing program.
    int input = -1;
    if (stdinPath != nullptr) {
        input = open(stdinPath, O_RDONLY | O_CLOEXEC);
        if (input < 0) KtThrowErrno();
    }
    struct CloseInput {
        int fd;
        ~CloseInput() {
            if (fd >= 0) close(fd);
        }
    } closeInput{input};

    SpawnSetup setup;
    ResetSignals(setup.attributes);
    if (input >= 0) posix_spawn_file_actions_adddup2(&setup.actions, input, STDIN_FILENO);
    // The card's port and the library's other descriptors stay with the
    // library: a program that outlived a command must not hold the port open.
    // A passed descriptor is the one exception (dup2 clears its
    // close-on-exec, even onto itself).
    if (passed >= 0) posix_spawn_file_actions_adddup2(&setup.actions, passed, kPassedDescriptor);
    posix_spawn_file_actions_addclosefrom_np(
        &setup.actions, passed >= 0 ? kPassedDescriptor + 1 : STDERR_FILENO + 1);
    pid_t child = -1;
    const int error = posix_spawn(&child, arguments[0], &setup.actions, &setup.attributes,
                                  arguments.data(), environment);
    if (error == ENOENT) return kShellNotFound << 8;
    if (error == EACCES || error == ENOEXEC || error == EPERM) return kShellNotExecutable << 8;
    if (error != 0) KtThrow(KtResultFromErrno(error));

    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) KtThrowErrno();
    }
    return status;
}

}  // namespace

int KtRunProgram(const std::vector<std::string>& argv, const char* stdinPath) {
    return Run(argv, stdinPath, -1, kProgramEnvironment);
}

int KtRunProgramPassing(const std::vector<std::string>& argv, int passed,
                        const std::vector<std::string>& environment) {
    std::vector<char*> entries;
    for (const std::string& entry : environment)
        entries.push_back(const_cast<char*>(entry.c_str()));
    entries.push_back(nullptr);
    return Run(argv, nullptr, passed, entries.data());
}

void KtRunHostStep(const std::vector<std::string>& argv, const char* what, const char* stdinPath) {
    const int status = KtRunProgram(argv, stdinPath);
    if (status == 0) return;
    KtLog(KtLogError, "%s failed with %d", what, status);
    KtThrow(KtErrorSystemCommandFailed);
}
