// SPDX-License-Identifier: GPL-2.0-or-later
// Reading a PIN, PUK or password that was left off the command line: from
// the terminal with echo off, or as one line of standard input when that is
// not a terminal. Secrets are never printed, logged or kept longer than the
// run that needs them.
#pragma once

#include <string>

#include "tools/kitectl/command.h"

// Fills the slot's argument when it is missing and needed. Returns false
// with a message when it cannot be read (end of input, the two entries
// differ, the user interrupted). Slots before it that are missing too are
// filled first, in order.
bool FillSecret(const CommandEntry& entry, ParsedArgs& args, const SecretSlot& slot,
                std::string* error);
// Fills every slot of the command (before handing it to another kitectl).
bool FillAllSecrets(const CommandEntry& entry, ParsedArgs& args, std::string* error);

// The secret of a slot as given or read (empty when absent).
std::string SecretValue(const ParsedArgs& args, const SecretSlot& slot);
