// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/startup_options.h"

#include "kite/frame/kite_version.h"

// Adjacent literals join at compile time, so KITE_VERSION must expand to a string literal.
const char kVersionLine[] = "Wayfarerlink Connect " KITE_VERSION;

StartupOptions ScanStartupOptions(const std::vector<std::string>& arguments) {
    StartupOptions options;
    for (const std::string& argument : arguments) {
        if (argument == "-h" || argument == "--version") {
            options.printVersion = true;
            // The break means later arguments are never seen: {"-h", "-log"} leaves logging off,
            // while {"-log", "-h"} turns it on.
            break;
        }
        if (argument == "--patch-standby-script") {
            options.patchStandbyScript = true;
            break;
        }
        if (argument == "-log") options.logging = true;
    }
    return options;
}
