// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/startup_options.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

TEST(StartupOptions, WalkedInOrderAndComparedWhole) {
    // Arguments are scanned left to right and only exact spellings count. Unknown ones are
    // skipped, -h and --version set printVersion and stop the scan, and --patch-standby-script
    // also stops it, so later arguments have no effect.
    const struct {
        std::vector<std::string> arguments;
        bool printVersion, logging, patchStandbyScript;
    } cases[] = {
        {{}, false, false, false},
        {{"-log"}, false, true, false},
        {{"-h"}, true, false, false},
        {{"--version"}, true, false, false},
        {{"-log", "-h"}, true, true, false},   // logging on, then the version line
        {{"-h", "-log"}, true, false, false},  // the walk ends at -h
        {{"--log", "-logging", "-H", "-help", "log"}, false, false, false},
        {{"--unknown", "-log"}, false, true, false},
        {{"-log", "-log"}, false, true, false},
        {{"-log", "--patch-standby-script"}, false, true, true},
        {{"--patch-standby-script", "-h"}, false, false, true},  // the walk ends there
        {{"--patch-standby-scripts", "-patch-standby-script"}, false, false, false},
    };
    for (const auto& c : cases) {
        const StartupOptions options = ScanStartupOptions(c.arguments);
        EXPECT_EQ(options.printVersion, c.printVersion) << testing::PrintToString(c.arguments);
        EXPECT_EQ(options.logging, c.logging) << testing::PrintToString(c.arguments);
        EXPECT_EQ(options.patchStandbyScript, c.patchStandbyScript)
            << testing::PrintToString(c.arguments);
    }
}

TEST(StartupOptions, VersionLine) {
    // The exact version text is pinned so any change to it has to be made here too.
    EXPECT_STREQ(kVersionLine, "Wayfarerlink Connect 1.0.3.31");
}

}  // namespace
