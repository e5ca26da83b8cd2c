// Collects the library's log lines for one test (logging is switched on for
// its lifetime and off again afterwards).
#pragma once

#include <string>
#include <vector>

#include "kite/frame/log.h"

class LogCapture {
  public:
    LogCapture() {
        Lines().clear();
        KtSetLogObserver(&Observe);
        KtSetLogging(true);
    }
    ~LogCapture() {
        KtSetLogging(false);
        KtSetLogObserver(nullptr);
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // True when a captured line contains text.
    bool Contains(const std::string& text) const {
        for (const std::string& line : Lines()) {
            if (line.find(text) != std::string::npos) return true;
        }
        return false;
    }
    const std::vector<std::string>& All() const { return Lines(); }

  private:
    static std::vector<std::string>& Lines() {
        static std::vector<std::string> lines;
        return lines;
    }
    static void Observe(int, const char* line) { Lines().emplace_back(line); }
};
