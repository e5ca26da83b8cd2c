// SPDX-License-Identifier: GPL-2.0-or-later
#include "gammu_oracle.h"

#include <iconv.h>
#include <langinfo.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <sstream>

// The spawned interpreter gets this process's environment as it is, so the test run's locale and
// path settings reach the script.
extern char** environ;

namespace {

constexpr const char* kInterpreter = "/usr/bin/python3";
// An exit status of 3 from the script means gammu cannot be used. The run then stays unavailable
// and its fields stay empty, although the output is kept.
constexpr int kGammuMissing = 3;

// Reads until end of file and retries any read interrupted by a signal. Any other read error ends
// the loop and returns the bytes gathered so far.
std::string ReadAll(int fd) {
    std::string out;
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n > 0) {
            out.append(buffer, static_cast<size_t>(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            return out;
        }
    }
}

}  // namespace

OracleRun RunGammuOracle(const std::vector<std::string>& arguments) {
    OracleRun run;
    // Without an executable interpreter the default OracleRun comes back with available false, so
    // callers can tell "not installed" apart from a wrong answer.
    if (access(kInterpreter, X_OK) != 0) return run;
    std::vector<std::string> argv = {
        kInterpreter, std::string(KITE_TEST_SOURCE_DIR) + "/tests/sms/gammu_oracle.py"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<char*> pointers;
    // These pointers point into argv's strings, so argv must stay alive and unchanged until
    // posix_spawn returns.
    for (std::string& a : argv) pointers.push_back(a.data());
    pointers.push_back(nullptr);

    int pipeFds[2];
    if (pipe(pipeFds) != 0) return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // In the child the pipe's write end becomes stdout and both original descriptors are closed,
    // so the child keeps no copy of the read end.
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    posix_spawn_file_actions_addclose(&actions, pipeFds[1]);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, kInterpreter, &actions, nullptr, pointers.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its own write end before reading, or ReadAll would never see end of
    // file.
    close(pipeFds[1]);
    if (rc != 0) {
        close(pipeFds[0]);
        return run;
    }
    // All output is drained before waiting. A child that writes more than the pipe holds would
    // otherwise block while the parent sits in waitpid.
    run.output = ReadAll(pipeFds[0]);
    close(pipeFds[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) == kGammuMissing) return run;
    run.available = true;
    std::istringstream lines(run.output);
    std::string line;
    // Each line is split at its first '=', so "udh=0500032A0302" gives fields["udh"] =
    // "0500032A0302" and a value may itself contain '='. Lines without '=' are ignored, and a
    // repeated key keeps its last value.
    while (std::getline(lines, line)) {
        const size_t eq = line.find('=');
        if (eq != std::string::npos) run.fields[line.substr(0, eq)] = line.substr(eq + 1);
    }
    // Any other non-zero exit still counts as available but is recorded under "exit", replacing
    // any "exit" line the script printed.
    if (WEXITSTATUS(status) != 0) run.fields["exit"] = std::to_string(WEXITSTATUS(status));
    return run;
}

std::string Utf8ToHost(const std::string& utf8) {
    std::string host;
    iconv_t cd = iconv_open(nl_langinfo(CODESET), "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) return host;
    // One character at a time, so a character without a form is skipped.
    for (size_t i = 0; i < utf8.size();) {
        // The byte count comes from the lead byte alone: "€" (E2 82 AC) gives 3 and "ü" (C3 BC)
        // gives 2. ASCII and stray continuation bytes give 1, and a sequence cut off at the end is
        // shortened by substr and then fails to convert.
        size_t length = 1;
        const unsigned char lead = static_cast<unsigned char>(utf8[i]);
        if (lead >= 0xF0)
            length = 4;
        else if (lead >= 0xE0)
            length = 3;
        else if (lead >= 0xC0)
            length = 2;
        std::string one = utf8.substr(i, length);
        char out[8];
        char* in = one.data();
        char* outp = out;
        size_t inLeft = one.size(), outLeft = sizeof out;
        // Resets the conversion state so that a failed character cannot affect the next one.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        // A character is kept only when it converts to exactly one byte, so in a UTF-8 locale
        // every non-ASCII character is dropped.
        if (iconv(cd, &in, &inLeft, &outp, &outLeft) != static_cast<size_t>(-1) &&
            sizeof out - outLeft == 1) {
            host += out[0];
        }
        i += length;
    }
    iconv_close(cd);
    return host;
}

// Each byte becomes two capital digits, high nibble first: the UTF-8 "€" gives "E282AC", and an
// empty string gives an empty result.
std::string Hex(const std::string& bytes) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string hex;
    for (unsigned char c : bytes) {
        hex += kDigits[c >> 4];
        hex += kDigits[c & 0xF];
    }
    return hex;
}
