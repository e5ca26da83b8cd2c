// SPDX-License-Identifier: GPL-2.0-or-later
#include "kite/frame/log.h"

#include <gtest/gtest.h>
#include <syslog.h>

#include <string>
#include <vector>

#include "support/log_capture.h"

TEST(Log, SwitchOffWritesNothing) {
    LogCapture capture;
    KtSetLogging(false);
    testing::internal::CaptureStdout();
    // With logging switched off, neither stdout nor the syslog capture receives the line.
    KtLog(KtLogInfo, "Kt: should not appear %d", 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_TRUE(capture.Lines().empty());
}

TEST(Log, StampIsSecondsModulo10000AndPaddedMilliseconds) {
    char stamp[32];
    // 20000042 modulo 10000 gives 42 seconds; 5678 divided by 1000 gives 5 milliseconds, padded to
    // four digits as 0005.
    KtFormatLogStamp(20000042L, 5678, stamp, sizeof stamp);
    EXPECT_STREQ(stamp, "42.0005: ");
    // 999999 divided by 1000 is 999, printed as 0999; 9999 is below 10000, so it is printed whole.
    KtFormatLogStamp(9999, 999999, stamp, sizeof stamp);
    EXPECT_STREQ(stamp, "9999.0999: ");
}

TEST(Log, LevelsMapToSyslogPriorities) {
    struct Case {
        short level;
        int priority;
    };
    const Case cases[] = {{0, LOG_NOTICE}, {1, LOG_INFO},   {2, LOG_WARNING},
                          {3, LOG_ERR},    {4, LOG_NOTICE}, {-1, LOG_NOTICE}};
    // Levels 1 to 3 each map to their own priority; 0, 4 and the out-of-range -1 all fall back to
    // LOG_NOTICE. The level is streamed on failure so the failing case is named.
    for (const Case& c : cases) EXPECT_EQ(KtLogPriority(c.level), c.priority) << c.level;
}

TEST(Log, LongMessageIsCutAndLineGoesToStdout) {
    LogCapture capture;
    const std::string long3000(3000, 'x');
    testing::internal::CaptureStdout();
    KtLog(KtLogWarning, "%s", long3000.c_str());
    KtLogNotice(nullptr);
    const std::string out = testing::internal::GetCapturedStdout();
    const std::vector<std::string> lines = capture.Lines();
    ASSERT_EQ(lines.size(), 2u);
    const std::string& first = lines[0];
    // The body starts after the stamp's ": ", so what follows is the message alone, cut to 2048
    // characters.
    const size_t body = first.find(": ") + 2;
    EXPECT_EQ(first.size() - body, 2048u);
    EXPECT_NE(lines[1].find("<Null>"), std::string::npos);
    // With no sink set, each line is also written to stdout, followed by a newline.
    EXPECT_NE(out.find(first + "\n"), std::string::npos);
}

namespace {

// Route appends to this on each logged line, and the sink test clears it before use.
std::vector<std::string> gRouted;

void Route(int priority, const char* line) {
    gRouted.push_back(std::to_string(priority) + " " + line);
}

}  // namespace

// A program that routes the lines gets each one, and the terminal none;
// without the callback the lines go back to the terminal.
TEST(Log, ASinkTakesTheLinesInsteadOfTheTerminal) {
    LogCapture capture;
    gRouted.clear();
    KtSetLogSink(&Route);
    testing::internal::CaptureStdout();
    KtLog(KtLogError, "Kt: routed %d", 7);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    KtSetLogSink(nullptr);
    ASSERT_EQ(gRouted.size(), 1u);
    // rfind at position 0 checks that the routed line starts with the numeric priority and a
    // space.
    EXPECT_EQ(gRouted[0].rfind(std::to_string(LOG_ERR) + " ", 0), 0u) << gRouted[0];
    EXPECT_NE(gRouted[0].find("Kt: routed 7"), std::string::npos);
    testing::internal::CaptureStdout();
    KtLog(KtLogError, "Kt: back");
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Kt: back"), std::string::npos);
}
