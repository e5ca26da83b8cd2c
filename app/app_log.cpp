// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/app_log.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

#include "kite/frame/log.h"

namespace {

// Guards the sink and also serialises the writes to standard output, so texts from different
// threads never interleave.
std::mutex sinkLock;
AppLogSink sink;

void Write(const std::string& text) {
    std::lock_guard<std::mutex> guard(sinkLock);
    if (sink) {
        // The sink runs with sinkLock held; a sink that logs through these functions again would
        // block on the same non-recursive mutex.
        sink(text);
        return;
    }
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

}  // namespace

void AppLogPrintf(const char* format, ...) {
    if (!KtIsLogging()) return;
    // vsnprintf cuts longer text to 511 characters plus the terminator.
    char buffer[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    Write(buffer);
}

void AppLogLine(const char* message) {
    if (!KtIsLogging()) return;
    // The line feed is added here, so message itself should not end with one.
    Write(std::string(message) + "\n");
}

void SetAppLogSink(AppLogSink newSink) {
    std::lock_guard<std::mutex> guard(sinkLock);
    sink = std::move(newSink);
}
