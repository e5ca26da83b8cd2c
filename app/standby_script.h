// SPDX-License-Identifier: GPL-2.0-or-later
// Makes the system's standby script tell the program before the machine
// suspends: when the notification line is missing right after the script's
// "#!/bin/sh" line, the script is rewritten with the line inserted there and
// the old script kept as a backup (either this version's line or an earlier
// version's counts as present). The patched script keeps the old one's
// owner and permissions, and no link is ever followed, neither when reading
// nor when writing. Runs once per start; every failure only ends the
// patching (with its log line) and never the start-up.
#pragma once

#include <cstddef>

// The script's required first line.
extern const char kStandbyFirstLine[];
// The line inserted after it. It signals every process whose command name
// is the program's with SIGPWR, once per process id that ps lists.
extern const char kStandbyNotificationLine[];
// The line earlier versions inserted; a script with it counts as patched.
extern const char kStandbyEarlierNotificationLine[];

// Only a regular file with one name, at most this size, is read as the
// script (ReadBoundedFile).
constexpr std::size_t kStandbyScriptMaxBytes = 1024 * 1024;

enum class StandbyPatch {
    Patched,
    AlreadyPatched,
    NoScript,
    Refused,  // a link, FIFO, device or folder, a second name, or too large
    TooShort,
    ForeignFirstLine,
    CannotCreateTemp,
    CannotWriteHead,
    CannotCopy,
    CannotSetMode,
    CannotRenameScript,
    CannotRenamePatched,
};

// Works on the paths of kite/frame/platform_root.h (KITE_ROOT applies).
StandbyPatch PatchStandbyScript();
