// SPDX-License-Identifier: GPL-2.0-or-later
// Where the programs look for the network helper installed with them.
#include <gtest/gtest.h>

#include "kite/connection/network_steps.h"

namespace {

struct Beside {
    const char* program;
    const char* fromBindir;
    const char* helper;
};

// When the program path has a directory part, the relative path is appended to that directory
// without removing "..". A bare program name or an empty relative path gives an empty result.
const Beside kBeside[] = {
    {"/usr/bin/kitectl", "../libexec/wayfarerlink-netcfg",
     "/usr/bin/../libexec/wayfarerlink-netcfg"},
    {"/opt/wl/bin/WayfarerlinkConnect", "../lib/wl/wayfarerlink-netcfg",
     "/opt/wl/bin/../lib/wl/wayfarerlink-netcfg"},
    {"/kitectl", "wayfarerlink-netcfg", "/wayfarerlink-netcfg"},
    {"kitectl", "../libexec/wayfarerlink-netcfg", ""},
    {"/usr/bin/kitectl", "", ""},
};

TEST(HelperPath, BesideTheProgramByTheInstalledRelativePath) {
    for (const Beside& row : kBeside) {
        EXPECT_EQ(GSM::HelperBesideProgram(row.program, row.fromBindir), row.helper)
            << row.program << " + " << row.fromBindir;
    }
}

}  // namespace
