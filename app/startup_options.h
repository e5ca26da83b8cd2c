// SPDX-License-Identifier: GPL-2.0-or-later
// The program's two options.
#pragma once

#include <string>
#include <vector>

extern const char kVersionLine[];

// What the arguments after the program name ask for. They are walked first
// to last and compared whole: "-log" turns logging on and hides every
// argument from the window library's own parser; "-h" (or "--version") asks
// for the version line and ends the walk, so options after it are not seen;
// "--patch-standby-script" (what the package's installation runs as root)
// patches the standby script without a window and ends the walk too.
// Anything else is left to the window library.
struct StartupOptions {
    bool printVersion = false;
    bool logging = false;
    bool patchStandbyScript = false;
};
StartupOptions ScanStartupOptions(const std::vector<std::string>& arguments);
