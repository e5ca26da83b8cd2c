// SPDX-License-Identifier: LGPL-2.1-or-later
// Running the host's network programs (ifconfig, route, resolvconf).
//
// Programs are started with an argument vector, never through a shell, so
// no text from the card or the user can change what runs, and with a fixed
// minimal environment (PATH=/usr/sbin:/usr/bin:/sbin:/bin, LANG=C). Their outcome is
// judged as a shell would report it: the wait status, with the shell's 127
// for a program that does not exist and 126 for one that cannot be run.
#pragma once

#include <string>
#include <vector>

// The wait status of the program (0 when it exited with 0). stdinPath, when
// given, is opened for reading as the program's standard input. Raises
// KtResultFromErrno when no process could be started at all.
int KtRunProgram(const std::vector<std::string>& argv, const char* stdinPath = nullptr);

// The same for a program that is given one more descriptor of the
// library's, `passed`, as its descriptor 3 (-1 for none), and an
// environment of its own instead of the fixed one.
int KtRunProgramPassing(const std::vector<std::string>& argv, int passed,
                        const std::vector<std::string>& environment);

// Runs one configuration step: a status other than 0 is logged at error
// level as "<what> failed with <status>" and raises KtErrorSystemCommandFailed.
void KtRunHostStep(const std::vector<std::string>& argv, const char* what,
                   const char* stdinPath = nullptr);
