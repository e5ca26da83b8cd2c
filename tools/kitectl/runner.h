// SPDX-License-Identifier: GPL-2.0-or-later
// One kitectl invocation from the parsed command line to its exit status:
// stay off a card the window uses, take the card or hand the command to the
// kitectl that holds it, run it, and release everything.
#pragma once

#include "tools/kitectl/command_line.h"
#include "tools/kitectl/output.h"

int RunInvocation(Invocation& invocation, Output& out);

// Runs a command that another kitectl handed over (control_channel.h), with
// its output collected in memory.
int RunHandedOver(const std::vector<std::string>& argv, std::string* out, std::string* err);
