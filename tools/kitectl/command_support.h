// SPDX-License-Identifier: GPL-2.0-or-later
// Small pieces the command files share: fields from library calls that may
// fail, names of the library's numbers, argument checks.
#pragma once

#include <string>

#include "kite/kite.h"
#include "profile/signal_text.h"
#include "tools/kitectl/command.h"
#include "tools/kitectl/value.h"

// The text of a buffer-filling query, or a null that shows the failure.
Value TextOrFailure(KtResult code, const char* text);
// An integer, or a null that shows the failure.
Value IntOrFailure(KtResult code, long long value);
// A name, or a null that shows the failure.
Value NameOrFailure(KtResult code, const char* name);
// The registered network's code with its digits ("00101"), "none" while
// not registered, or a null that shows the failure.
Value OperatorCodeField();
// "not available: 0x84000008 (KtErrorNotAvailable)".
std::string FailureNote(KtResult code);

// The words people read for the library's numbers.
const char* PinStateText(int state);         // "READY", "SIM PIN", ... "unknown"
const char* TechnologyText(int technology);  // from KtGetOperatorName: "2G", "3G", "none"
const char* SelectionModeText(int mode);     // +COPS mode: "automatic", "manual", ...

// A text that goes into an AT command line must not carry control
// characters, which could end the line or abort the command.
bool IsPlainText(const std::string& text);

// A command that has nothing to show but its success: the message for
// people, {"done":true,"message":...} for scripts. Returns ExitOk.
int ReportDone(Context& context, const std::string& message);

// A secret of the command, from the command line or read now. A command run
// for another kitectl never reads a terminal: the other end read it. On
// failure writes the message and sets *status.
bool RequireSecret(Context& context, const CommandEntry& entry, ParsedArgs& args, size_t slot,
                   std::string* value, int* status);
