// SPDX-License-Identifier: GPL-2.0-or-later
#include "newcomer/program_runner.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

// Parent environment, copied so the child inherits it with the requested overrides.
extern char** environ;

namespace newcomer {

// run starts with status -1 and empty output. That is what comes back when argv is empty or the
// pipe or fork fails.
ProgramRun RunProgram(const std::vector<std::string>& argv,
                      const std::vector<std::string>& environment, const std::string& directory) {
    ProgramRun run;
    int out[2];
    // O_CLOEXEC keeps the pipe ends out of the executed program. Only the dup2 copies on stdout
    // and stderr survive exec.
    if (argv.empty() || pipe2(out, O_CLOEXEC) != 0) return run;

    // Everything the child needs is built before fork: only async-signal-safe
    // calls follow it.
    std::vector<char*> args;
    // The pointers borrow argv's strings, which outlive the exec; const_cast only fits exec's
    // char* signature.
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<std::string> envStrings;
    for (char** e = environ; *e; ++e) envStrings.push_back(*e);
    for (const std::string& extra : environment) {
        // The name keeps its '=', so "DISPLAY=" removes every inherited DISPLAY entry without
        // touching DISPLAY2. The override is then appended.
        const std::string name = extra.substr(0, extra.find('=') + 1);
        for (auto it = envStrings.begin(); it != envStrings.end();) {
            // erase returns the next element, so the iterator advances only when nothing was
            // erased.
            it = it->compare(0, name.size(), name) == 0 ? envStrings.erase(it) : it + 1;
        }
        envStrings.push_back(extra);
    }
    std::vector<char*> env;
    for (const std::string& e : envStrings) env.push_back(const_cast<char*>(e.c_str()));
    env.push_back(nullptr);

    const pid_t pid = fork();
    if (pid < 0) {
        close(out[0]);
        close(out[1]);
        return run;
    }
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        dup2(out[1], STDERR_FILENO);
        // Exit codes 126 and 127 let the caller tell a failed chdir from a failed exec.
        if (!directory.empty() && chdir(directory.c_str()) != 0) _exit(126);
        execvpe(args[0], args.data(), env.data());
        _exit(127);
    }
    // The parent must close its write end, or read would never see end of file.
    close(out[1]);
    char buffer[4096];
    ssize_t n;
    // Reading to end of file before waitpid keeps a child that prints more than the pipe holds
    // from blocking forever.
    while ((n = read(out[0], buffer, sizeof buffer)) != 0) {
        if (n < 0) {
            if (errno == EINTR) continue;
            break;
        }
        run.output.append(buffer, static_cast<size_t>(n));
    }
    close(out[0]);
    int status = 0;
    // Retries waitpid when a signal interrupts it.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A child ended by a signal reports -1, like one that never started.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

bool HaveProgram(const std::string& name) {
    const char* path = getenv("PATH");
    // A fallback search path when PATH is unset.
    std::string paths = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    // With "<=" an empty last element, left by a trailing colon, is tried as well. "a:b" tries
    // "a/name" and then "b/name".
    while (start <= paths.size()) {
        size_t end = paths.find(':', start);
        if (end == std::string::npos) end = paths.size();
        const std::string candidate = paths.substr(start, end - start) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) return true;
        start = end + 1;
    }
    return false;
}

}  // namespace newcomer
