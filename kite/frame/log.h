// SPDX-License-Identifier: LGPL-2.1-or-later
// The log writer: one line per call to syslog and standard output, only
// while the process-wide logging switch is on.
#pragma once

#include <cstdarg>

enum KtLogLevel : short {
    KtLogLevelNotice = 0,
    KtLogInfo = 1,
    KtLogWarning = 2,
    KtLogError = 3,
};

// printf-style message at the given level; always returns 0.
int KtLog(short level, const char* format, ...) __attribute__((format(printf, 2, 3)));
// The same at notice level.
int KtLogNotice(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Logs a ready-made text; it is never used as a format.
int KtLogText(short level, const char* text);

// The process-wide switch (off at start). Only the application changes it.
void KtSetLogging(bool on);
bool KtIsLogging();

// The syslog priority for a level: 1 info, 2 warning, 3 error, else notice.
int KtLogPriority(short level);

// Formats the "%d.%04d: " stamp for a time of day into out (>= 16 bytes).
void KtFormatLogStamp(long seconds, long microseconds, char* out, unsigned size);

// Test seam: a hook that also receives every written line (without the
// newline). Null removes it. The hook must not log.
using KtLogObserver = void (*)(int priority, const char* line);
void KtSetLogObserver(KtLogObserver observer);

// Where the lines go instead of syslog and standard output; null puts them
// back there. Set by the application through KtSetLog.
void KtSetLogSink(KtLogObserver sink);
