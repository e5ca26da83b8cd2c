// SPDX-License-Identifier: GPL-2.0-or-later
// Running host programs with an argument vector and judging their outcome
// as a shell would.
#include "kite/connection/host_program.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "connection/temp_tree.h"
#include "kite/frame/result.h"
#include "support/log_capture.h"

TEST(HostProgram, StatusAsAShellReportsIt) {
    EXPECT_EQ(KtRunProgram({"/bin/true"}), 0);
    EXPECT_EQ(KtRunProgram({"/bin/false"}), 1 << 8);
    EXPECT_EQ(KtRunProgram({"/nonexistent/program"}), 127 << 8);
    TempTree tree;
    std::ofstream(tree.Path("plain")) << "not a program";
    EXPECT_EQ(KtRunProgram({tree.Path("plain")}), 126 << 8);
}

TEST(HostProgram, ArgumentsAreNeverInterpreted) {
    TempTree tree;
    const std::string marker = tree.Path("marker");
    // A shell would run the touch; an argument vector hands the text over.
    EXPECT_EQ(KtRunProgram({"/bin/echo", "x; /usr/bin/touch " + marker}), 0);
    EXPECT_EQ(KtRunProgram({"/bin/echo", "$(/usr/bin/touch " + marker + ")"}), 0);
    std::ifstream probe(marker);
    EXPECT_FALSE(probe.good());
}

TEST(HostProgram, StandardInputFromAFile) {
    TempTree tree;
    std::ofstream(tree.Path("servers")) << "nameserver\t192.0.2.53\n";
    const std::string input = tree.Path("servers");
    EXPECT_EQ(KtRunProgram({"/bin/grep", "-q", "192.0.2.53"}, input.c_str()), 0);
    EXPECT_EQ(KtRunProgram({"/bin/grep", "-q", "198.51.100.1"}, input.c_str()), 1 << 8);
    // A missing input is a failure to start, not a missing program.
    const std::string missing = tree.Path("missing");
    try {
        KtRunProgram({"/bin/true"}, missing.c_str());
        ADD_FAILURE() << "no failure";
    } catch (KtResult code) {
        EXPECT_EQ(code, KtResultFromErrno(ENOENT));
    }
}

TEST(HostProgram, FailedStepIsLoggedWithItsStatus) {
    LogCapture log;
    EXPECT_NO_THROW(KtRunHostStep({"/bin/true"}, "Kt: step 'true'"));
    try {
        KtRunHostStep({"/bin/false"}, "Kt: step 'false'");
        ADD_FAILURE() << "no failure";
    } catch (KtResult code) {
        EXPECT_EQ(code, KtErrorSystemCommandFailed);
    }
    EXPECT_TRUE(log.Contains("Kt: step 'false' failed with 256"));
    EXPECT_FALSE(log.Contains("Kt: step 'true' failed"));
}

TEST(HostProgram, LibraryDescriptorsStayWithTheLibrary) {
    // Opened without close-on-exec, as a port could be.
    const int fd = open("/dev/null", O_RDONLY);
    ASSERT_GE(fd, 3);
    const std::string probe = "/proc/self/fd/" + std::to_string(fd);
    EXPECT_EQ(KtRunProgram({"/usr/bin/test", "-e", probe}), 1 << 8);
    EXPECT_EQ(KtRunProgram({"/usr/bin/test", "-e", "/proc/self/fd/1"}), 0);
    close(fd);
}
