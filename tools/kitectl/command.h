// SPDX-License-Identifier: GPL-2.0-or-later
// The shape of a kitectl command: its words, its arguments and options, the
// secrets it may ask for, and the function that runs it.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "tools/kitectl/output.h"

class SessionHost;

// A command's arguments after its words.
struct ParsedArgs {
    std::vector<std::string> positionals;
    std::map<std::string, std::string> options;  // flags map to ""

    bool Has(const std::string& option) const { return options.count(option) != 0; }
    std::string Get(const std::string& option, const std::string& fallback = "") const;
};

// A secret (PIN, PUK, password) that may be given as an argument or, when
// omitted, is read from the terminal without echo or from standard input.
struct SecretSlot {
    int position;          // index among the positionals, or -1 for an option
    const char* option;    // the option that carries it when position is -1
    const char* prompt;    // "PIN", "new PIN", "password"
    bool confirm;          // a terminal asks twice
    const char* onlyWith;  // asked only when this option is given (or null)
};

// What the run function works with.
struct Context {
    Output& out;
    // Run by a kitectl that holds the card, on behalf of another kitectl
    // invocation: nothing may be read from a terminal, and a command that
    // would hold the card does its work and returns.
    bool hosted = false;
    // The local run that holds the card (null when hosted).
    SessionHost* host = nullptr;
};

struct CommandEntry;
using CommandFunction = int (*)(Context&, const CommandEntry&, ParsedArgs&);
// Judges the arguments before any card is asked anything; on failure writes
// what is wrong (without the command's name).
using CommandCheck = bool (*)(const ParsedArgs&, std::string* error);

enum class CommandKind {
    OneShot,  // does its work and ends
    Holding,  // keeps the card until interrupted (monitor, connect, a call)
    Records,  // works on the user's database only: no card, runs beside the window
};

struct CommandEntry {
    std::vector<std::string> words;  // {"pin", "enter"}
    const char* arguments;           // "[PIN] [--force]" for the help
    const char* summary;
    int minPositionals;
    int maxPositionals;
    std::vector<std::string> flags;   // options without a value
    std::vector<std::string> valued;  // options with a value
    std::vector<SecretSlot> secrets;
    bool needsDevice;  // KtInitDevice before the run
    CommandKind kind;
    CommandFunction run;
    CommandCheck check = nullptr;
    // The positional that is read from standard input when omitted (the
    // text of a message), or -1.
    int textFromStdin = -1;

    std::string Name() const;
};
