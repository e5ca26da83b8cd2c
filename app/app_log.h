// SPDX-License-Identifier: GPL-2.0-or-later
// The application's own log lines: plain lines on standard output, written
// only while the library's logging switch is on (the "-log" option).
#pragma once

#include <functional>
#include <string>

// printf-style; the text is written exactly as formatted.
void AppLogPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// A ready-made message written as one line (a line feed is added).
void AppLogLine(const char* message);

// Test seam: receives every written text instead of standard output. An
// empty function restores standard output.
using AppLogSink = std::function<void(const std::string& text)>;
void SetAppLogSink(AppLogSink sink);
