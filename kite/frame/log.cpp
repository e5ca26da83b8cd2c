// SPDX-License-Identifier: LGPL-2.1-or-later
#include "kite/frame/log.h"

#include <sys/time.h>
#include <syslog.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <new>
#include <string>

namespace {

// The longest message kept, in characters: vsnprintf is given kMaxMessage + 1 bytes, so 2048
// characters plus the terminator fit and longer text is cut there.
constexpr int kMaxMessage = 2048;
constexpr int kBufferSize = 2050;

// Off until the application calls KtSetLogging(true), and checked before any buffer is allocated,
// so switched-off logging costs no allocation.
std::atomic<bool> gLogging{false};
std::atomic<KtLogObserver> gObserver{nullptr};
// When set, lines go here instead of to syslog and standard output; the observer still gets them
// as well.
std::atomic<KtLogObserver> gLineSink{nullptr};

// Heap buffer allocated per message. On failure it reports to syslog and returns null, and the
// caller then drops the message.
std::unique_ptr<char[]> NewMessageBuffer() {
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[kBufferSize]);
    if (!buffer) syslog(LOG_CRIT, "Kt: Could not allocate memory for the log message!");
    return buffer;
}

// Stamps the finished message and sends it to syslog, standard output and
// the observer.
void Emit(short level, const char* message) {
    timeval now{};
    // If the clock cannot be read, the stamp shows 0.0000 rather than stale fields.
    if (gettimeofday(&now, nullptr) != 0) now = timeval{};
    char stamp[32];
    // For example, 1712345678 seconds and 250000 microseconds give "5678.0250: ".
    KtFormatLogStamp(now.tv_sec, now.tv_usec, stamp, sizeof stamp);
    const int priority = KtLogPriority(level);
    KtLogObserver sink = gLineSink.load();
    if (sink != nullptr) {
        // The program routes the lines itself.
        std::string line(stamp);
        line.append(message);
        sink(priority, line.c_str());
    } else {
        syslog(priority, "%s%s", stamp, message);
        // One call per line so lines of different threads never interleave.
        std::printf("%s%s\n", stamp, message);
        std::fflush(stdout);
    }
    // The observer runs after either branch, so it sees each line whether or not a sink is
    // installed.
    if (KtLogObserver observer = gObserver.load()) {
        std::string line(stamp);
        line.append(message);
        observer(priority, line.c_str());
    }
}

int FormatAndEmit(short level, const char* format, va_list args) {
    if (!gLogging.load(std::memory_order_relaxed)) return 0;
    std::unique_ptr<char[]> message = NewMessageBuffer();
    if (!message) return 0;
    // A null format is replaced by "<Null>" so vsnprintf never reads through a null pointer.
    std::vsnprintf(message.get(), kMaxMessage + 1, format ? format : "<Null>", args);
    Emit(level, message.get());
    return 0;
}

}  // namespace

int KtLog(short level, const char* format, ...) {
    va_list args;
    va_start(args, format);
    FormatAndEmit(level, format, args);
    va_end(args);
    return 0;
}

int KtLogNotice(const char* format, ...) {
    va_list args;
    va_start(args, format);
    FormatAndEmit(KtLogLevelNotice, format, args);
    va_end(args);
    return 0;
}

int KtLogText(short level, const char* text) {
    if (!gLogging.load(std::memory_order_relaxed)) return 0;
    std::unique_ptr<char[]> message = NewMessageBuffer();
    if (!message) return 0;
    // The text goes in as the argument of "%s", so any percent signs in it print literally.
    std::snprintf(message.get(), kMaxMessage + 1, "%s", text ? text : "<Null>");
    Emit(level, message.get());
    return 0;
}

void KtSetLogging(bool on) {
    gLogging.store(on);
}
bool KtIsLogging() {
    return gLogging.load();
}

int KtLogPriority(short level) {
    switch (level) {
        case KtLogInfo:
            return LOG_INFO;
        case KtLogWarning:
            return LOG_WARNING;
        case KtLogError:
            return LOG_ERR;
        default:
            return LOG_NOTICE;
    }
}

void KtFormatLogStamp(long seconds, long microseconds, char* out, unsigned size) {
    // Only the last four digits of the seconds are kept, and the milliseconds (0 to 999) are
    // zero-padded to four places.
    std::snprintf(out, size, "%d.%04d: ", static_cast<int>(seconds % 10000),
                  static_cast<int>(microseconds / 1000));
}

void KtSetLogSink(KtLogObserver sink) {
    gLineSink.store(sink);
}

void KtSetLogObserver(KtLogObserver observer) {
    gObserver.store(observer);
}
