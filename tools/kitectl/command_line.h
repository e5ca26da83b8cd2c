// SPDX-License-Identifier: GPL-2.0-or-later
// The command line: global options anywhere before "--", then the command's
// words, then its own arguments and options.
//
//   kitectl [--json] [-log] [--card-timeout SECONDS] <command> [arguments]
#pragma once

#include <string>
#include <vector>

#include "tools/kitectl/command.h"

struct GlobalOptions {
    bool json = false;
    bool log = false;
    bool help = false;
    bool version = false;
    double cardTimeoutSeconds = 5.0;
};

struct Invocation {
    GlobalOptions global;
    const CommandEntry* command = nullptr;  // null with --help / --version alone
    std::string group;                      // "pin" for "kitectl pin --help"
    ParsedArgs args;

    // The same command as another kitectl receives it (global options that
    // change the result, the words, the options, "--", the positionals).
    std::vector<std::string> ForwardArgv() const;
};

// Every command, in the order the help lists them.
const std::vector<CommandEntry>& AllCommands();

// Parses argv without the program name. On failure returns false with a
// message for the user.
bool ParseInvocation(const std::vector<std::string>& argv, Invocation* invocation,
                     std::string* error);

// A number of seconds: digits with an optional fraction, above 0, at most a day.
bool ParseSeconds(const std::string& text, double* seconds);
// A non-negative decimal integer that fits an int.
bool ParseIndex(const std::string& text, int* value);

std::string HelpText();
// "kitectl 1.0.3.31": the project's version.
std::string VersionText();
// The commands of one group ("pin", "sms" ...).
std::string GroupHelp(const std::string& group);
