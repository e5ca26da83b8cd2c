// SPDX-License-Identifier: GPL-2.0-or-later
// Running a test inside its own network and mount namespaces, so that it
// can create vyn0, change addresses, routes and /etc without touching the
// machine's own.
//
//   TEST_F(Suite, Name) {
//       if (!InsidePrivateNetwork()) return RunCurrentTestInPrivateNetwork();
//       ... the test, inside ...
//   }
//
// The outer run forks a child that enters new namespaces and executes this
// test program again for just this test; the inner run does the work and
// the outer one expects it to pass. Needs root.
#pragma once

#include <string>
#include <vector>

// Whether this process is the inner run.
bool InsidePrivateNetwork();
// The outer run: runs the current test inside and expects it to pass. The
// machine's /etc/resolv.conf must be the same afterwards.
void RunCurrentTestInPrivateNetwork(int timeoutSeconds = 120);

// Starts this test program again for the current test, inside the current
// namespaces, with extra environment entries ("NAME=value"). Returns the pid.
int StartCurrentTestAgain(const std::vector<std::string>& environment);

struct ProgramOutput {
    int status = -1;  // the wait status
    std::string output;
};
// Runs a program with an argument vector and collects its standard output.
ProgramOutput Capture(const std::vector<std::string>& argv);

// Inside: mounts a private copy of /etc (a tmpfs at staging) over /etc.
// Returns false with a message on failure.
bool MountPrivateEtc(const std::string& staging, std::string* error);
