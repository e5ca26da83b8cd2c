// Running one test inside a network namespace of its own, so that it can
// create vyn0, give it addresses and routes without touching the machine's.
//
//   TEST_F(Suite, Name) {
//       if (!InsidePrivateNetwork()) return RunCurrentTestInPrivateNetwork();
//       ... the test, inside: every child process shares the namespace ...
//   }
//
// The outer run forks a child that enters a new network namespace and runs
// this test program again for just this test. Needs root.
#pragma once

#include <string>
#include <vector>

bool InsidePrivateNetwork();
void RunCurrentTestInPrivateNetwork(int timeoutSeconds = 120);

// Runs a program with an argument vector; its exit status and standard output.
struct ProgramResult {
    int status = -1;
    std::string output;
};
ProgramResult RunProgram(const std::vector<std::string>& argv);
