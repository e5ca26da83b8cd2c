// SPDX-License-Identifier: GPL-2.0-or-later
// The control language of the simulator: one command per line, the same on
// the cardsim program's standard input, on its control socket and in scenario
// files. Words are separated by blanks; a word in double quotes may hold blanks
// and the escapes \r \n \t \0 \e (ESC) \z (Ctrl-Z) \\ \" and \xHH.
//
// Every command answers zero or more data lines ("= ..."), then "ok" or
// "error: <reason>". `help` lists the commands.
#pragma once

#include <string>
#include <vector>

#include "sim/lib/card_simulator.h"

namespace cardsim {

class ControlSession {
  public:
    explicit ControlSession(CardSimulator& sim) : sim_(sim) {}

    // Runs one line; the last reply line is "ok" or "error: ...". Blank lines
    // and lines starting with '#' answer "ok" and do nothing.
    std::vector<std::string> Execute(const std::string& line);
    bool QuitRequested() const { return quit_; }

  private:
    CardSimulator& sim_;
    bool quit_ = false;
};

// Splits a control line into words (quotes and escapes as above); returns
// false with a reason on a bad escape or an unterminated quote.
bool SplitControlWords(const std::string& line, std::vector<std::string>* words,
                       std::string* error);

// Bytes shown with the same escapes, for transcripts and state dumps.
std::string EscapeBytes(const std::string& bytes);

// The text of `help`.
std::string ControlHelp();

// Card settings reachable with `set <key> <value>` and shown by `show`: each
// area of the card adds its keys in control_settings.cpp.
struct ControlSetting {
    const char* key;
    const char* help;
    // Applies the value; returns false with *error set when it is refused.
    bool (*set)(CardSimulator& sim, const std::vector<std::string>& values, std::string* error);
    std::string (*get)(CardSimulator& sim);
};
const std::vector<ControlSetting>& ControlSettings();

}  // namespace cardsim
