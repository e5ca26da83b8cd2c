#include "support/log_capture.h"

#include <mutex>

#include "kite/frame/log.h"

namespace {

std::mutex gMutex;
std::vector<std::string> gLines;

void Observe(int /*priority*/, const char* line) {
    std::lock_guard<std::mutex> lock(gMutex);
    gLines.emplace_back(line);
}

}  // namespace

LogCapture::LogCapture() : wasOn_(KtIsLogging()) {
    Clear();
    KtSetLogObserver(&Observe);
    KtSetLogging(true);
}

LogCapture::~LogCapture() {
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
