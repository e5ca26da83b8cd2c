// SPDX-License-Identifier: GPL-2.0-or-later
// Captures every line the library logs while it lives, with the logging
// switch on; restores the previous switch when it ends.
#pragma once

#include <chrono>
#include <string>
#include <vector>

class LogCapture {
  public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<std::string> Lines() const;
    // Whether any captured line contains the text.
    bool Contains(const std::string& text) const;
    // Number of captured lines that contain the text.
    int Count(const std::string& text) const;
    // Waits until a line containing the text was captured.
    bool WaitFor(const std::string& text, std::chrono::milliseconds timeout) const;
    void Clear();

  private:
    bool wasOn_;
};
