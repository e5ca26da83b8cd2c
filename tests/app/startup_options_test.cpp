// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/startup_options.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

TEST(StartupOptions, WalkedInOrderAndComparedWhole) {
    const struct {
        std::vector<std::string> arguments;
        bool printVersion, logging;
    } cases[] = {
        {{}, false, false},
        {{"-log"}, false, true},
        {{"-h"}, true, false},
        {{"--version"}, true, false},
        {{"-log", "-h"}, true, true},   // logging on, then the version line
        {{"-h", "-log"}, true, false},  // the walk ends at -h
        {{"--log", "-logging", "-H", "-help", "log"}, false, false},
        {{"--unknown", "-log"}, false, true},
        {{"-log", "-log"}, false, true},
    };
    for (const auto& c : cases) {
        const StartupOptions options = ScanStartupOptions(c.arguments);
        EXPECT_EQ(options.printVersion, c.printVersion) << testing::PrintToString(c.arguments);
        EXPECT_EQ(options.logging, c.logging) << testing::PrintToString(c.arguments);
    }
}

TEST(StartupOptions, VersionLine) {
    EXPECT_STREQ(kVersionLine, "Wayfarerlink Connect 1.0.3.31");
}

}  // namespace
