// SPDX-License-Identifier: GPL-2.0-or-later
// The pieces a system test of the desktop program needs: a private X server,
// the program itself with its "-log" output on a pipe, xdotool to find
// windows, click and type, and screenshots of the whole screen.
//
// Every external program is started with an argument vector and a time
// limit; waits poll with deadlines instead of sleeping for fixed times.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct ToolResult {
    bool finished = false;  // false when the time limit ended it
    int status = -1;        // the wait status
    std::string output;     // standard output
};

// Runs a program, collects its standard output, kills it after timeoutMs.
ToolResult RunTool(const std::vector<std::string>& argv, int timeoutMs = 5000,
                   const std::vector<std::string>& environment = {});

// Whether an executable exists at path.
bool HaveProgram(const std::string& path);

// The first of these executables that does not exist; "" when all do.
std::string FirstMissingProgram(const std::vector<std::string>& paths);

// A window test without a tool it needs, or without the built program, is
// skipped; where CI is set (which installs the tools and builds the
// program) it fails instead. For SetUp and test bodies.
#define SKIP_OR_FAIL_WITHOUT_PROGRAMS(...)                                     \
    do {                                                                       \
        const std::string missingProgram = FirstMissingProgram(__VA_ARGS__);   \
        if (!missingProgram.empty()) {                                         \
            if (getenv("CI") != nullptr) FAIL() << "needs " << missingProgram; \
            GTEST_SKIP() << "needs " << missingProgram;                        \
        }                                                                      \
    } while (0)

// Polls done() every 50 ms until it holds; false once timeoutMs have passed.
// The window tests wait for a state, never for a fixed time.
bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 15000);

bool Contains(const std::string& text, const std::string& part);

// An Xvfb server on a display number it picks itself.
class VirtualDisplay {
  public:
    VirtualDisplay() = default;
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    bool Start(std::string* error);
    // Ends the server, as a session's end or a crash does for its clients.
    void Stop();
    const std::string& Name() const { return name_; }  // ":<n>"

  private:
    pid_t pid_ = -1;
    std::string name_;
};

// The desktop program under test.
class DesktopProgram {
  public:
    DesktopProgram() = default;
    ~DesktopProgram();
    DesktopProgram(const DesktopProgram&) = delete;
    DesktopProgram& operator=(const DesktopProgram&) = delete;

    bool Start(const std::string& path, const std::vector<std::string>& arguments,
               const std::vector<std::string>& environment);
    pid_t Pid() const { return pid_; }
    std::string Output() const;
    // Waits until the output holds text, looking from offset `from` on.
    bool WaitForOutput(const std::string& text, int timeoutMs, size_t from = 0) const;
    size_t OutputSize() const;
    // Waits for the program's end; true with the wait status when it ended.
    bool WaitForExit(int timeoutMs, int* status = nullptr);
    bool Running();
    void Kill();

  private:
    void ReadOutput(int fd);

    pid_t pid_ = -1;
    int exitStatus_ = -1;
    std::thread reader_;
    mutable std::mutex outputMutex_;
    std::string output_;
};

// xdotool and import on one display.
class Desktop {
  public:
    explicit Desktop(std::string display) : display_(std::move(display)) {}

    // The visible windows whose title matches the pattern (xdotool regex).
    std::vector<std::string> Windows(const std::string& namePattern) const;
    // Waits until a visible window matches (other than those in `except`).
    std::string WaitForWindow(const std::string& namePattern, int timeoutMs,
                              const std::vector<std::string>& except = {}) const;
    // Waits until no visible window other than those in `except` matches.
    bool WaitForNoWindow(const std::string& namePattern, int timeoutMs,
                         const std::vector<std::string>& except = {}) const;
    // Button 1 is the left button, 3 the right one.
    bool Click(const std::string& window, int x, int y, int button = 1) const;
    // The window's position on the screen; false when it is unknown.
    bool Origin(const std::string& window, int* x, int* y) const;
    // Types text (UTF-8) key by key; the time limit grows with its length.
    bool Type(const std::string& window, const std::string& text) const;
    bool Key(const std::string& window, const std::string& keys) const;
    // The text of the CLIPBOARD selection, as its owner gives it in UTF-8
    // ("" when there is none); read with xclip.
    std::string Clipboard() const;
    // Saves the screen as a PNG; returns the number of colours in it (0 on failure).
    int Screenshot(const std::string& path) const;
    // The colours of a region of a saved screenshot, as a signature that
    // changes when its contents change ("" on failure).
    std::string RegionSignature(const std::string& path, int x, int y, int width, int height) const;

  private:
    // Gives every character of text outside ASCII a key of its own in the
    // display's keyboard map, for good (see Type).
    bool BindCharacters(const std::string& text) const;
    ToolResult Xdo(const std::vector<std::string>& arguments, int timeoutMs = 5000) const;
    std::string display_;
};
