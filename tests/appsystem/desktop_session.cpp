// SPDX-License-Identifier: GPL-2.0-or-later
#include "appsystem/desktop_session.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>

// The process environment, read by CurrentEnvironment and handed unchanged to Xvfb in
// VirtualDisplay::Start.
extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Turns a deadline into the millisecond timeout that poll takes, clamped at 0 once it has passed;
// the cast truncates, so with 0.9 ms left the result is already 0 and callers stop a little early.
int RemainingMs(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Owns the strings behind an argv/envp pair.
struct Vector {
    std::vector<std::string> strings;
    std::vector<char*> pointers;
    explicit Vector(std::vector<std::string> from) : strings(std::move(from)) {
        // &s[0] gives the writable char* that argv and envp entries need; these pointers stay
        // valid only while this object lives and strings is not resized.
        for (std::string& s : strings) pointers.push_back(&s[0]);
        // A null pointer ends the array, as posix_spawn expects for both argv and envp.
        pointers.push_back(nullptr);
    }
    char** Get() { return pointers.data(); }
};

std::vector<std::string> CurrentEnvironment() {
    std::vector<std::string> entries;
    for (char** entry = environ; *entry != nullptr; ++entry) entries.push_back(*entry);
    return entries;
}

// Starts argv with standard output on a new pipe whose read end is returned
// in *readEnd; standard error goes to the test's own standard error.
pid_t SpawnWithOutput(const std::vector<std::string>& argv,
                      const std::vector<std::string>& environment, int* readEnd) {
    int ends[2];
    // O_CLOEXEC keeps both ends out of the child except where dup2 copies the write end onto
    // standard output, since dup2 clears the flag on the copy.
    if (pipe2(ends, O_CLOEXEC) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
    // Standard input comes from /dev/null, so a tool that reads input sees end of file at once
    // instead of waiting.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    Vector arguments(argv);
    Vector env(environment);
    pid_t pid = -1;
    const int error = posix_spawn(&pid, arguments.strings[0].c_str(), &actions, nullptr,
                                  arguments.Get(), env.Get());
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its copy of the write end, or reads would never see end of file after
    // the child exits.
    close(ends[1]);
    if (error != 0) {
        close(ends[0]);
        return -1;
    }
    *readEnd = ends[0];
    return pid;
}

}  // namespace

ToolResult RunTool(const std::vector<std::string>& argv, int timeoutMs,
                   const std::vector<std::string>& environment) {
    ToolResult result;
    // The given entries replace inherited ones of the same name (the first
    // match wins in getenv).
    std::vector<std::string> env = environment;
    for (const std::string& inherited : CurrentEnvironment()) {
        // The prefix keeps the '=', so "PATH=" does not match "PATHX=". For an entry with no '=',
        // find gives npos and npos + 1 wraps to 0, making an empty prefix that matches any given
        // entry.
        const std::string name = inherited.substr(0, inherited.find('=') + 1);
        const bool overridden = std::any_of(env.begin(), env.end(), [&](const std::string& e) {
            return e.compare(0, name.size(), name) == 0;
        });
        if (!overridden) env.push_back(inherited);
    }
    int fd = -1;
    const pid_t pid = SpawnWithOutput(argv, env, &fd);
    if (pid < 0) return result;
    // The deadline covers reading only; waitpid below is not bounded by it.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    bool open = true;
    while (open) {
        const int left = RemainingMs(deadline);
        // Running out of time leaves open true, which later sends SIGKILL and reports finished as
        // false.
        if (left == 0) break;
        pollfd entry{fd, POLLIN, 0};
        // On a poll timeout or interruption the loop goes round again; the next RemainingMs call
        // then ends it if time is up.
        if (poll(&entry, 1, left) <= 0) continue;
        char buffer[4096];
        const ssize_t count = read(fd, buffer, sizeof buffer);
        if (count > 0) {
            result.output.append(buffer, static_cast<size_t>(count));
        } else {
            // A return of 0 (end of file, every writer closed) or an error both end reading and
            // count as finished.
            open = false;
        }
    }
    close(fd);
    if (open) kill(pid, SIGKILL);
    // Reaping is needed in both cases; after SIGKILL the status records the signal, not an exit
    // code.
    waitpid(pid, &result.status, 0);
    result.finished = !open;
    return result;
}

// Checks done before the first sleep, so a condition that already holds returns true at once; it
// may overshoot the deadline by one 50 ms sleep plus the time done() takes.
bool WaitUntil(const std::function<bool()>& done, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

bool Contains(const std::string& text, const std::string& part) {
    // An empty part always counts as contained.
    return text.find(part) != std::string::npos;
}

bool HaveProgram(const std::string& path) {
    // Tests execute permission for the real user, not just existence.
    return access(path.c_str(), X_OK) == 0;
}

std::string FirstMissingProgram(const std::vector<std::string>& paths) {
    for (const std::string& path : paths) {
        if (!HaveProgram(path)) return path;
    }
    // An empty string means every path passed.
    return "";
}

// ---- VirtualDisplay ----

VirtualDisplay::~VirtualDisplay() {
    Stop();
}

void VirtualDisplay::Stop() {
    if (pid_ > 0) {
        // SIGTERM, then a blocking wait; a server that ignored the signal would hold this call.
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    pid_ = -1;
    name_.clear();
}

bool VirtualDisplay::Start(std::string* error) {
    int ends[2];
    // No O_CLOEXEC here, because Xvfb must inherit the write end under the number passed in
    // fdText.
    if (pipe(ends) != 0) {
        *error = "pipe failed";
        return false;
    }
    // The server writes the display number it chose to this descriptor.
    const std::string fdText = std::to_string(ends[1]);
    Vector arguments({"/usr/bin/Xvfb", "-displayfd", fdText, "-screen", "0", "640x480x24",
                      "-nolisten", "tcp", "-noreset"});
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child closes its copy of the read end, leaving it only the end it writes to.
    posix_spawn_file_actions_addclose(&actions, ends[0]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const int spawnError = posix_spawn(&pid_, arguments.strings[0].c_str(), &actions, nullptr,
                                       arguments.Get(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(ends[1]);
    if (spawnError != 0) {
        close(ends[0]);
        // pid_ is reset because its value after a failed spawn cannot be relied on.
        pid_ = -1;
        *error = "Xvfb could not be started";
        return false;
    }
    std::string number;
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(20);
    // Reads one byte at a time up to the newline, within 20 seconds; e.g. "99\n" becomes the name
    // ":99".
    while (number.find('\n') == std::string::npos) {
        pollfd entry{ends[0], POLLIN, 0};
        const int left = RemainingMs(deadline);
        if (left == 0 || poll(&entry, 1, left) <= 0) break;
        char c;
        if (read(ends[0], &c, 1) != 1) break;
        number.push_back(c);
    }
    close(ends[0]);
    // The server may still be running here; pid_ stays set, so Stop or the destructor terminates
    // it.
    if (number.find('\n') == std::string::npos) {
        *error = "Xvfb named no display";
        return false;
    }
    number.pop_back();
    name_ = ":" + number;
    return true;
}

// ---- DesktopProgram ----

DesktopProgram::~DesktopProgram() {
    Kill();
    // Joining after the kill lets the reader reach end of file and finish before members it writes
    // to are destroyed.
    if (reader_.joinable()) reader_.join();
}

bool DesktopProgram::Start(const std::string& path, const std::vector<std::string>& arguments,
                           const std::vector<std::string>& environment) {
    std::vector<std::string> argv{path};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    int fd = -1;
    pid_ = SpawnWithOutput(argv, environment, &fd);
    if (pid_ < 0) return false;
    // The reader thread owns fd from here and closes it when done.
    reader_ = std::thread([this, fd] { ReadOutput(fd); });
    return true;
}

void DesktopProgram::ReadOutput(int fd) {
    char buffer[4096];
    ssize_t count;
    // Runs until every holder of the child's standard output has closed it; each chunk is appended
    // under the mutex that Output, OutputSize and WaitForOutput take.
    while ((count = read(fd, buffer, sizeof buffer)) > 0) {
        std::lock_guard<std::mutex> hold(outputMutex_);
        output_.append(buffer, static_cast<size_t>(count));
    }
    close(fd);
}

std::string DesktopProgram::Output() const {
    std::lock_guard<std::mutex> hold(outputMutex_);
    return output_;
}

size_t DesktopProgram::OutputSize() const {
    std::lock_guard<std::mutex> hold(outputMutex_);
    return output_.size();
}

// from lets a caller skip earlier text, e.g. by passing OutputSize() taken before an action. The
// output is checked once even when timeoutMs is 0, then again every 20 ms.
bool DesktopProgram::WaitForOutput(const std::string& text, int timeoutMs, size_t from) const {
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        {
            std::lock_guard<std::mutex> hold(outputMutex_);
            if (output_.size() >= from && output_.find(text, from) != std::string::npos) {
                return true;
            }
        }
        if (RemainingMs(deadline) == 0) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

bool DesktopProgram::WaitForExit(int timeoutMs, int* status) {
    // After the child has been reaped, the stored status is returned without waiting.
    if (pid_ <= 0) {
        if (status != nullptr) *status = exitStatus_;
        return true;
    }
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        int waitStatus = 0;
        // WNOHANG keeps each check from blocking so the deadline is honoured; a successful reap
        // clears pid_, which later calls rely on.
        if (waitpid(pid_, &waitStatus, WNOHANG) == pid_) {
            pid_ = -1;
            exitStatus_ = waitStatus;
            if (status != nullptr) *status = waitStatus;
            // The reader is joined only after reaping, so it may block until other holders of the
            // output pipe close it too.
            if (reader_.joinable()) reader_.join();
            return true;
        }
        if (RemainingMs(deadline) == 0) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

bool DesktopProgram::Running() {
    // A zero timeout makes a single nonblocking check; if the child has exited it is reaped as a
    // side effect.
    return !WaitForExit(0);
}

void DesktopProgram::Kill() {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        // Allows up to 5 seconds for the killed child to be reaped.
        WaitForExit(5000);
    }
}

// ---- Desktop ----

ToolResult Desktop::Xdo(const std::vector<std::string>& arguments, int timeoutMs) const {
    std::vector<std::string> argv{"/usr/bin/xdotool"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    // The DISPLAY entry replaces any inherited one, through RunTool's merging.
    return RunTool(argv, timeoutMs, {"DISPLAY=" + display_});
}

std::vector<std::string> Desktop::Windows(const std::string& namePattern) const {
    std::vector<std::string> windows;
    // xdotool prints one window id per line; blank lines are skipped.
    std::istringstream lines(Xdo({"search", "--onlyvisible", "--name", namePattern}).output);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty()) windows.push_back(line);
    }
    return windows;
}

std::string Desktop::WaitForWindow(const std::string& namePattern, int timeoutMs,
                                   const std::vector<std::string>& except) const {
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        for (const std::string& window : Windows(namePattern)) {
            // except lets a caller wait for a window other than those it already knows; the first
            // new id found is returned, or an empty string on timeout.
            if (std::find(except.begin(), except.end(), window) == except.end()) return window;
        }
        if (RemainingMs(deadline) == 0) return "";
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

bool Desktop::WaitForNoWindow(const std::string& namePattern, int timeoutMs,
                              const std::vector<std::string>& except) const {
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        bool found = false;
        for (const std::string& window : Windows(namePattern)) {
            // Only windows outside except count, so true means every matching window is listed
            // there.
            if (std::find(except.begin(), except.end(), window) == except.end()) found = true;
        }
        if (!found) return true;
        if (RemainingMs(deadline) == 0) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

bool Desktop::Click(const std::string& window, int x, int y, int button) const {
    const ToolResult result = Xdo({"mousemove", "--window", window, std::to_string(x),
                                   std::to_string(y), "click", std::to_string(button)});
    // A run that was killed or timed out, or that exited nonzero, counts as failure.
    return result.finished && WIFEXITED(result.status) && WEXITSTATUS(result.status) == 0;
}

bool Desktop::Origin(const std::string& window, int* x, int* y) const {
    // The --shell output holds lines such as X=10 and Y=20; atoi reads the digits after each "=".
    const ToolResult result = Xdo({"getwindowgeometry", "--shell", window});
    const size_t xAt = result.output.find("X=");
    const size_t yAt = result.output.find("Y=");
    if (xAt == std::string::npos || yAt == std::string::npos) return false;
    *x = std::atoi(result.output.c_str() + xAt + 2);
    *y = std::atoi(result.output.c_str() + yAt + 2);
    return true;
}

// xdotool types a character the keyboard map lacks by binding it to a spare
// key for that one key press and unbinding it right after; a program that
// reads the map a moment late sees no character, and a letter is lost now and
// then. Characters bound beforehand, each to a free key, are typed as exactly
// as ASCII.
bool Desktop::BindCharacters(const std::string& text) const {
    std::set<unsigned> wanted;
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The sequence length comes from the lead byte: below 0x80 one byte, from 0xF0 four, from
        // 0xE0 three, otherwise two.
        const size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        // ASCII is skipped, as is a sequence cut off by the end of the text.
        if (lead >= 0x80 && i + length <= text.size()) {
            // The mask keeps the payload bits of the lead; for "é" (C3 A9), length 2 gives mask
            // 0x1F, so 0x03, then (0x03 << 6) | 0x29 = 0xE9.
            unsigned code = lead & (0xFF >> (length + 1));
            for (size_t k = 1; k < length; ++k) code = (code << 6) | (text[i + k] & 0x3F);
            wanted.insert(code);
        }
        i += length;
    }
    const std::vector<std::string> display = {"DISPLAY=" + display_};
    std::istringstream keymap(RunTool({"/usr/bin/xmodmap", "-pke"}, 5000, display).output);
    std::vector<std::string> arguments = {"/usr/bin/xmodmap"};
    std::set<unsigned> bound;
    std::string line;
    // Scanning stops once as many codes are bound as are wanted.
    while (std::getline(keymap, line) && bound.size() < wanted.size()) {
        std::istringstream words(line);
        std::string keycode, number, equals, keysym;
        words >> keycode >> number >> equals;
        char name[16];
        if (keycode != "keycode" || equals != "=") continue;
        // A keycode line with a keysym is taken; one with none is a free key.
        if (words >> keysym) {
            // Bound already, by an earlier text.
            unsigned code = 0;
            // Only keysyms of the form U followed by hex digits are recorded.
            if (std::sscanf(keysym.c_str(), "U%X", &code) == 1) bound.insert(code);
            continue;
        }
        for (unsigned code : wanted) {
            if (bound.count(code)) continue;
            std::snprintf(name, sizeof name, "U%04X", code);
            arguments.push_back("-e");
            // The keysym is named twice so the key types the same character with or without Shift,
            // e.g. "keycode 200 = U00E9 U00E9".
            arguments.push_back("keycode " + number + " = " + name + " " + name);
            bound.insert(code);
            break;
        }
    }
    // Only the program name is present, so there is nothing to bind.
    if (arguments.size() == 1) return true;
    const ToolResult result = RunTool(arguments, 5000, display);
    // A raw wait status of 0 means a normal exit with code 0.
    return result.finished && result.status == 0;
}

bool Desktop::Type(const std::string& window, const std::string& text) const {
    if (!BindCharacters(text)) return false;
    // 20 ms between keys, and room for a busy machine: a long text takes
    // seconds.
    const int timeoutMs = 5000 + 50 * static_cast<int>(text.size());
    // text.size() counts bytes, so a multibyte character raises the timeout more than once; 100
    // bytes give 10000 ms.
    const ToolResult result =
        Xdo({"windowfocus", "--sync", window, "type", "--delay", "20", text}, timeoutMs);
    return result.finished && WIFEXITED(result.status) && WEXITSTATUS(result.status) == 0;
}

bool Desktop::Key(const std::string& window, const std::string& keys) const {
    // keys uses xdotool's key syntax, such as "ctrl+c"; --sync waits until focus has moved before
    // the keys are sent.
    const ToolResult result = Xdo({"windowfocus", "--sync", window, "key", keys});
    return result.finished && WIFEXITED(result.status) && WEXITSTATUS(result.status) == 0;
}

std::string Desktop::Clipboard() const {
    // A failed or timed-out run yields an empty string.
    return RunTool({"/usr/bin/xclip", "-o", "-selection", "clipboard"}, 5000,
                   {"DISPLAY=" + display_})
        .output;
}

int Desktop::Screenshot(const std::string& path) const {
    const ToolResult shot =
        RunTool({"/usr/bin/import", "-window", "root", path}, 10000, {"DISPLAY=" + display_});
    // 0 is returned for any failure, including one in identify below.
    if (!shot.finished || shot.status != 0) return 0;
    // %k makes identify print the number of distinct colours in the image.
    const ToolResult colours = RunTool({"/usr/bin/identify", "-format", "%k", path}, 10000);
    return colours.status == 0 ? std::atoi(colours.output.c_str()) : 0;
}

std::string Desktop::RegionSignature(const std::string& path, int x, int y, int width,
                                     int height) const {
    // e.g. width 100, height 50, x 10, y 20 give "100x50+10+20".
    const std::string geometry = std::to_string(width) + "x" + std::to_string(height) + "+" +
                                 std::to_string(x) + "+" + std::to_string(y);
    // +repage drops the crop offset, "16x4!" scales to exactly 16 by 4 regardless of aspect ratio,
    // and txt:- prints each pixel as text, so equal strings mean equal scaled regions.
    const ToolResult result = RunTool(
        {"/usr/bin/convert", path, "-crop", geometry, "+repage", "-scale", "16x4!", "txt:-"},
        10000);
    return result.status == 0 ? result.output : "";
}
