// SPDX-License-Identifier: GPL-2.0-or-later
// Runs gammu_oracle.py (python3-gammu) with the system interpreter and an
// argument vector, never through a shell.
#pragma once

#include <map>
#include <string>
#include <vector>

struct OracleRun {
    bool available = false;  // false: no interpreter or no gammu module
    std::string output;
    std::map<std::string, std::string> fields;  // key=value lines
};

OracleRun RunGammuOracle(const std::vector<std::string>& arguments);

// Host text (current locale) of UTF-8 text; characters without a
// single-byte host form are left out.
std::string Utf8ToHost(const std::string& utf8);
// Hexadecimal (capitals) of bytes, as the oracle prints text.
std::string Hex(const std::string& bytes);
