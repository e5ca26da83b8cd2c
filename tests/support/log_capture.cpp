// SPDX-License-Identifier: GPL-2.0-or-later
#include "support/log_capture.h"

#include <mutex>
#include <thread>

#include "kite/frame/log.h"

namespace {

// Shared by every LogCapture, because the observer is a free function with no object of its own.
// gMutex guards gLines against logging threads.
std::mutex gMutex;
std::vector<std::string> gLines;

void Observe(int /*priority*/, const char* line) {
    std::lock_guard<std::mutex> lock(gMutex);
    gLines.emplace_back(line);
}

}  // namespace

// The previous logging switch is read first so that the destructor can restore it. Old lines are
// cleared, and the observer is installed before logging turns on, so no line is missed.
LogCapture::LogCapture() : wasOn_(KtIsLogging()) {
    Clear();
    KtSetLogObserver(&Observe);
    KtSetLogging(true);
}

LogCapture::~LogCapture() {
    // The switch is restored before the observer is removed. Lines logged after the observer is
    // gone are not captured.
    KtSetLogging(wasOn_);
    KtSetLogObserver(nullptr);
}

std::vector<std::string> LogCapture::Lines() const {
    std::lock_guard<std::mutex> lock(gMutex);
    return gLines;
}

bool LogCapture::Contains(const std::string& text) const {
    std::lock_guard<std::mutex> lock(gMutex);
    for (const std::string& line : gLines) {
        if (line.find(text) != std::string::npos) return true;
    }
    return false;
}

void LogCapture::Clear() {
    std::lock_guard<std::mutex> lock(gMutex);
    gLines.clear();
}

int LogCapture::Count(const std::string& text) const {
    std::lock_guard<std::mutex> lock(gMutex);
    int count = 0;
    for (const std::string& line : gLines) {
        if (line.find(text) != std::string::npos) ++count;
    }
    return count;
}

// Polls every 5 ms. Each check takes the lock through Contains, so logging threads are never
// blocked for long.
bool LogCapture::WaitFor(const std::string& text, std::chrono::milliseconds timeout) const {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!Contains(text)) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}
