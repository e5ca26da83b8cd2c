// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/startup_options.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "kite/frame/kite_version.h"

const char kVersionLine[] = "Wayfarerlink Connect " KITE_VERSION;

StartupOptions ScanStartupOptions(const std::vector<std::string>& arguments) {
    StartupOptions options;
    for (const std::string& argument : arguments) {
        if (argument == "-h" || argument == "--version") {
            options.printVersion = true;
            break;
        }
        if (argument == "-log") options.logging = true;
    }
    return options;
}

InstanceLock HoldSingleInstanceLock(const std::string& programPath) {
    const int fd = open(programPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return InstanceLock::NotChecked;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return InstanceLock::AlreadyRunning;
    }
    // Deliberately never closed: the lock lasts as long as the process.
    return InstanceLock::Held;
}
