// SPDX-License-Identifier: GPL-2.0-or-later
// Runs a program from an argument vector (no shell) and collects what it
// prints, for the system tests of the scripts and the installed tree.
#pragma once

#include <string>
#include <vector>

namespace newcomer {

struct ProgramRun {
    int status = -1;     // exit status; -1 when it could not start or was killed
    std::string output;  // standard output and standard error together
};

// Runs argv[0] (searched in PATH) with extra "NAME=value" entries added to
// the environment, in the working directory `directory` ("" keeps ours).
ProgramRun RunProgram(const std::vector<std::string>& argv,
                      const std::vector<std::string>& environment = {},
                      const std::string& directory = "");

// True when a program of that name is found in PATH.
bool HaveProgram(const std::string& name);

}  // namespace newcomer
