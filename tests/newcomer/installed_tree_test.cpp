// SPDX-License-Identifier: GPL-2.0-or-later
// The tree that `cmake --install` lays down: the program answers -h, the
// desktop entry validates and names an icon that is installed in every
// size with the metainfo beside it, the manual page renders, the README is
// there.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

#include "newcomer/program_runner.h"

namespace fs = std::filesystem;
using newcomer::HaveProgram;
using newcomer::RunProgram;

namespace {

// Build tree the tests inspect; every path the fixture checks or installs from starts here.
const std::string kBuild = KITE_TEST_BUILD_DIR;

// Each test gets its own fresh install in a private temporary prefix, which TearDown removes, so
// tests never see each other's files.
class InstalledTree : public ::testing::Test {
  protected:
    void SetUp() override {
        // Without the built program the install would lack the binary every test looks for, so the
        // whole fixture is skipped instead.
        if (!fs::exists(kBuild + "/app/WayfarerlinkConnect")) {
            GTEST_SKIP() << "the desktop program is not built in this tree";
        }
        // mkdtemp rewrites the six X's in place, so the pattern must be a writable array;
        // afterwards it holds the name of the directory it created.
        char pattern[] = "/tmp/wayfarer-install-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        prefix = pattern;
        // "--prefix" redirects the install into the temporary directory instead of the configured
        // prefix; on failure the merged output is printed.
        const auto run = RunProgram({"cmake", "--install", kBuild, "--prefix", prefix});
        ASSERT_EQ(run.status, 0) << run.output;
    }
    void TearDown() override {
        // prefix stays empty when SetUp skipped or mkdtemp failed, and then nothing is removed.
        if (!prefix.empty()) fs::remove_all(prefix);
    }
    // Root of the temporary install; empty until mkdtemp has succeeded.
    std::string prefix;
};

TEST_F(InstalledTree, ProgramPrintsItsVersionLine) {
    const std::string program = prefix + "/bin/WayfarerlinkConnect";
    struct stat info {};
    // stat must find the file, and the owner execute bit must be set, before the program is run.
    ASSERT_EQ(stat(program.c_str(), &info), 0);
    EXPECT_TRUE(info.st_mode & S_IXUSR);
    // The version is answered before the window library starts: no
    // display is needed.
    for (const char* option : {"-h", "--version"}) {
        // The empty DISPLAY and WAYLAND_DISPLAY replace the inherited entries of the same name, so
        // the program has no display to reach.
        const auto run = RunProgram({program, option}, {"DISPLAY=", "WAYLAND_DISPLAY="});
        // The whole output, newline included, must be exactly this line for both options.
        EXPECT_EQ(run.output, "Wayfarerlink Connect 1.0.3.31\n") << option;
        EXPECT_EQ(run.status, 0) << option;
    }
}

// Width and height from a PNG's header, or 0x0.
std::pair<unsigned, unsigned> PngSize(const std::string& path) {
    // 24 bytes reach the IHDR chunk: type at offset 12, width at 16, height at 20. The array
    // starts zeroed, so a missing or short file fails the type check.
    unsigned char head[24] = {};
    std::ifstream(path, std::ios::binary).read(reinterpret_cast<char*>(head), sizeof head);
    // Reads a big-endian 32-bit number at the offset; bytes 00 00 00 30 give 48.
    const auto word = [&](int at) {
        return unsigned(head[at]) << 24 | unsigned(head[at + 1]) << 16 |
               unsigned(head[at + 2]) << 8 | unsigned(head[at + 3]);
    };
    // Anything that is not an IHDR chunk gives {0, 0}, which never equals a size pair, so the
    // caller's check fails and names the path.
    if (std::string(reinterpret_cast<char*>(head) + 12, 4) != "IHDR") return {0, 0};
    return {word(16), word(20)};
}

TEST_F(InstalledTree, DesktopEntryValidatesAndItsIconIsInstalled) {
    // Skipped when the validator is not on PATH.
    if (!HaveProgram("desktop-file-validate")) GTEST_SKIP() << "needs desktop-file-utils";
    const std::string id = "io.github.wayfarerlink.Connect";
    const std::string entry = prefix + "/share/applications/" + id + ".desktop";
    ASSERT_TRUE(fs::exists(entry));
    const auto run = RunProgram({"desktop-file-validate", entry});
    EXPECT_EQ(run.status, 0) << run.output;
    // Empty output is also required, so validator warnings fail the test even when it exits with
    // 0.
    EXPECT_EQ(run.output, "");
    std::ifstream text(entry);
    std::string line;
    std::string icon;
    while (std::getline(text, line)) {
        // rfind at position 0 is a prefix test. A later Icon= line overrides an earlier one, and a
        // missing line leaves icon empty.
        if (line.rfind("Icon=", 0) == 0) icon = line.substr(5);
    }
    // The icon must be named after the application id.
    EXPECT_EQ(icon, id);
    // The icon theme's scalable icon and each fixed size, each of its size.
    const std::string theme = prefix + "/share/icons/hicolor/";
    EXPECT_TRUE(fs::exists(theme + "scalable/apps/" + icon + ".svg"));
    // Each folder such as "48x48" must hold a PNG whose header gives exactly that width and
    // height.
    for (unsigned size : {48u, 64u, 128u}) {
        const std::string folder = std::to_string(size) + "x" + std::to_string(size);
        const std::string png = theme + folder + "/apps/" + icon + ".png";
        EXPECT_EQ(PngSize(png), std::make_pair(size, size)) << png;
    }
    EXPECT_TRUE(fs::exists(prefix + "/share/metainfo/" + id + ".metainfo.xml"));
}

TEST_F(InstalledTree, ManualPageRendersWithOptionsFilesAndEnvironment) {
    if (!HaveProgram("man")) GTEST_SKIP() << "needs man-db";
    const std::string page = prefix + "/share/man/man1/WayfarerlinkConnect.1";
    ASSERT_TRUE(fs::exists(page));
    // "-l" renders the local file. Setting the pagers to cat keeps the run non-interactive, and
    // MANWIDTH pins the layout at 80 columns.
    const auto run = RunProgram({"man", "-l", page}, {"MANPAGER=cat", "PAGER=cat", "MANWIDTH=80"});
    ASSERT_EQ(run.status, 0) << run.output;
    // Every text must appear somewhere in the rendered page; the title is the name in upper case
    // with its section.
    for (const char* text : {"WAYFARERLINKCONNECT(1)", "-log", "KITE_ROOT", "/dev/ttyHS0",
                             "/sbin/ifconfig", "/etc/resolv.conf", "/etc/acpi", "PERMISSIONS"}) {
        EXPECT_NE(run.output.find(text), std::string::npos) << text;
    }
    // Standard error is merged into the output, so any "warning" from the rendering fails the
    // test.
    EXPECT_EQ(run.output.find("warning"), std::string::npos) << run.output;
}

TEST_F(InstalledTree, ReadmeIsInstalled) {
    // Only checks that the file exists, not its contents.
    EXPECT_TRUE(fs::exists(prefix + "/share/doc/WayfarerlinkConnect/README.md"));
}

}  // namespace
