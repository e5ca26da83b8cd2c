// SPDX-License-Identifier: GPL-2.0-or-later
// The README's run command, headless: the program comes up against the
// simulated card in a private network namespace, connects, disconnects and
// closes under Xvfb, leaves screenshots that show something, and leaves
// nothing else behind: no process, no vyn0 on the host, no files outside the
// build tree, the host's name-server file untouched.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "newcomer/program_runner.h"

namespace fs = std::filesystem;
using newcomer::RunProgram;

namespace {

const std::string kSource = KITE_TEST_SOURCE_DIR;
const std::string kBuild = KITE_TEST_BUILD_DIR;

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Processes whose environment points KITE_ROOT into the demo's tree.
std::set<int> DemoProcesses() {
    std::set<int> found;
    const std::string marker = "KITE_ROOT=" + kBuild + "/demo/";
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        const std::string environment = ReadFile(entry.path().string() + "/environ");
        if (environment.find(marker) != std::string::npos) found.insert(std::stoi(name));
    }
    return found;
}

std::set<std::string> Entries(const std::string& directory) {
    std::set<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(directory, error)) {
        names.insert(entry.path().filename());
    }
    return names;
}

bool HostHasVyn0() {
    return fs::exists("/sys/class/net/vyn0");
}

// Number of distinct colours: a blank (single-colour) picture has 1.
int Colours(const std::string& png) {
    const auto run = RunProgram({"identify", "-format", "%k", png});
    return run.status == 0 ? std::atoi(run.output.c_str()) : 0;
}

void RunHeadlessAndCheck(bool pin) {
    SCOPED_TRACE(pin ? "SIM asks for the PIN" : "registered card");
    const std::string shots = kBuild + "/demo/screenshots";
    fs::remove_all(shots);
    const std::string resolvBefore = ReadFile("/etc/resolv.conf");
    const std::set<std::string> xSocketsBefore = Entries("/tmp/.X11-unix");

    std::vector<std::string> argv = {kSource + "/scripts/run.sh", "--headless"};
    if (pin) argv.push_back("--pin");
    const auto run = RunProgram(argv, {"KITE_BUILD_DIR=" + kBuild, "DISPLAY=",
                                       // GTK keeps memory until exit.
                                       "ASAN_OPTIONS=detect_leaks=0"});
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("ping through it answered"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("screenshots in " + shots), std::string::npos) << run.output;

    std::vector<std::string> expected = {"registered", "connected", "disconnected"};
    if (pin) expected.push_back("pin");
    for (const std::string& name : expected) {
        const std::string png = shots + "/" + name + ".png";
        ASSERT_TRUE(fs::exists(png)) << png;
        EXPECT_GT(Colours(png), 2) << png << " looks blank";
    }

    EXPECT_TRUE(DemoProcesses().empty()) << "a process of the demo is still running";
    EXPECT_FALSE(HostHasVyn0());
    EXPECT_FALSE(fs::exists(kBuild + "/demo/root")) << "the simulated root was left behind";
    EXPECT_EQ(ReadFile("/etc/resolv.conf"), resolvBefore);
    for (const std::string& name : Entries("/tmp/.X11-unix")) {
        if (!xSocketsBefore.count(name)) {
            // Other tests may start their own X servers meanwhile; the demo's
            // display :7 lives only in its private /tmp.
            EXPECT_NE(name, "X7") << "the demo's X server socket reached the host's /tmp";
        }
    }
}

// Both runs share the build tree's demo directory, so they run one after
// the other in one test.
TEST(RunCommand, HeadlessRunConnectsAndLeavesNothingBehind) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root: the run makes a network namespace and a TUN";
    if (!fs::exists(kBuild + "/app/WayfarerlinkConnect")) {
        GTEST_SKIP() << "the desktop program is not built in this tree";
    }
    ASSERT_FALSE(HostHasVyn0()) << "vyn0 already exists on the host";
    RunHeadlessAndCheck(false);
    RunHeadlessAndCheck(true);
}

}  // namespace
