// SPDX-License-Identifier: GPL-2.0-or-later
// The control language (in-process) and the cardsim program driven through
// its standard input and its control socket.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "sim/lib/control_protocol.h"
#include "tests/sim/host_port.h"

using namespace cardsim;

// Declared so posix_spawn can hand the child this process's environment.
extern char** environ;

TEST(SimControl, SplitsWordsWithQuotesAndEscapes) {
    std::vector<std::string> words;
    std::string error;
    // The quoted word decodes to 10 bytes: a, blank, b, CR, LF, NUL, A, 0x1B, 0x1A and a quote.
    // The length is given explicitly because the embedded NUL would end a C string, and the two
    // blanks before x still yield a single split.
    ASSERT_TRUE(SplitControlWords("raw \"a b\\r\\n\\0\\x41\\e\\z\\\"\"  x", &words, &error));
    EXPECT_EQ(words,
              (std::vector<std::string>{"raw", std::string("a b\r\n\0A\x1B\x1A\"", 10), "x"}));
    EXPECT_FALSE(SplitControlWords("raw \"abc", &words, &error));
    EXPECT_EQ(error, "unterminated quote");
    // An unknown escape and a \x with only one hex digit are both refused.
    EXPECT_FALSE(SplitControlWords("raw \"\\q\"", &words, &error));
    EXPECT_FALSE(SplitControlWords("raw \"\\x4\"", &words, &error));
    // Named escapes are used for CR and LF, and two-digit uppercase hex for the other control
    // bytes.
    EXPECT_EQ(EscapeBytes(std::string("a\r\n\0\x1A", 5)), "a\\r\\n\\x00\\x1A");
}

// Each Execute returns the reply lines of one control command: "ok" on success, or a line starting
// with "error:".
TEST(SimControl, DrivesTheSimulator) {
    CardSimulator sim;
    ControlSession control(sim);
    using Lines = std::vector<std::string>;
    // Ports are given as number:role. Port 0 is not listed, so it gets no slave path.
    EXPECT_EQ(control.Execute("plug 1:Application 3:Modem no-network"), Lines{"ok"});
    EXPECT_EQ(sim.SlavePath(0), "");
    ASSERT_NE(sim.SlavePath(1), "");
    HostPort host(sim.Root() + "/dev/ttyHS1");
    ASSERT_TRUE(host.ok());

    EXPECT_EQ(control.Execute("script AT+CSQ OK \"+CSQ: 5,99\""), Lines{"ok"});
    // Echo is still on at this point, so the answer starts with the echoed command and a lone CR.
    EXPECT_EQ(host.Command("AT+CSQ"), "AT+CSQ\r\r\n+CSQ: 5,99\r\n\r\nOK\r\n");
    EXPECT_EQ(control.Execute("set echo off"), Lines{"ok"});
    // A cmee value of 3 is refused; only the "error:" prefix is checked.
    EXPECT_EQ(control.Execute("set cmee 3").back().substr(0, 6), "error:");
    EXPECT_EQ(control.Execute("unsolicited RING \"+CLIP: \\\"123\\\",129\""), Lines{"ok"});
    EXPECT_EQ(host.ReadUntil("129\r\n"), "\r\nRING\r\n\r\n+CLIP: \"123\",129\r\n");
    // raw writes the decoded bytes unchanged, NUL included. The two-byte terminator makes
    // ReadUntil stop just after that NUL.
    EXPECT_EQ(control.Execute("raw \"\\r\\r\\nX\\0\""), Lines{"ok"});
    EXPECT_EQ(host.ReadUntil(std::string("X\0", 2)), std::string("\r\r\nX\0", 5));

    auto transcript = control.Execute("transcript");
    ASSERT_EQ(transcript.size(), 2u);
    // Each transcript entry names the port and the command text the host sent.
    EXPECT_NE(transcript[0].find(" ttyHS1 AT+CSQ"), std::string::npos) << transcript[0];
    // AT+CSQ is already in the transcript, so the wait succeeds. AT+CPIN? was never sent, so that
    // wait times out.
    EXPECT_EQ(control.Execute("wait AT+CSQ 10"), Lines{"ok"});
    EXPECT_EQ(control.Execute("wait AT+CPIN? 10"), Lines{"error: timed out"});

    auto shown = control.Execute("show echo");
    EXPECT_EQ(shown.front(), "= echo off");
    EXPECT_EQ(control.Execute("frobnicate").back(),
              "error: unknown command 'frobnicate' (try help)");
    // Port 9 is refused when plugging.
    EXPECT_EQ(control.Execute("plug 9:Application").back().substr(0, 6), "error:");
    EXPECT_EQ(control.Execute("# a comment"), Lines{"ok"});
    EXPECT_EQ(control.Execute("unplug hangup-first 0"), Lines{"ok"});
    EXPECT_FALSE(sim.Plugged());
    EXPECT_EQ(control.Execute("quit"), Lines{"ok"});
    EXPECT_TRUE(control.QuitRequested());
}

namespace {

// The program, started with an argument vector, its standard input and output on pipes.
class Program {
  public:
    // The child's stdin is in[0] and its stdout is out[1]. The child closes the parent's ends, so
    // that closing stdin_ here gives it end of file; without this, the child would hold a write
    // end of its own input. The parent then closes the child's ends, so ReadLine sees end of file
    // once the child exits. argv points into args, which outlives the spawn call. If a pipe fails,
    // pid_ stays -1 and started() reports false.
    explicit Program(std::vector<std::string> args) {
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, in[1]);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::string path = std::string(KITE_TEST_BUILD_DIR) + "/sim/cardsim";
        args.insert(args.begin(), path);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(&a[0]);
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, path.c_str(), &actions, nullptr, argv.data(), environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(in[0]);
        close(out[1]);
        stdin_ = in[1];
        stdout_ = out[0];
    }
    // Input is closed first, then the child is sent SIGTERM and reaped. Wait resets pid_, so kill
    // is never sent twice.
    ~Program() {
        if (stdin_ >= 0) close(stdin_);
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            Wait();
        }
        close(stdout_);
    }
    bool started() const { return pid_ > 0; }
    // The (void)! discards write's result without a compiler warning; short writes are not
    // retried.
    void Send(const std::string& text) { (void)!write(stdin_, text.data(), text.size()); }
    void CloseInput() {
        close(stdin_);
        stdin_ = -1;
    }
    // Reads one byte at a time so that nothing past the newline is consumed. The timeout applies
    // to each byte, not to the whole line. On timeout or end of file it returns the partial line,
    // which may be empty.
    std::string ReadLine(int timeoutMs = 5000) {
        std::string line;
        char c;
        while (true) {
            struct pollfd p = {stdout_, POLLIN, 0};
            if (poll(&p, 1, timeoutMs) <= 0 || read(stdout_, &c, 1) != 1) return line;
            if (c == '\n') return line;
            line.push_back(c);
        }
    }
    // Returns the raw waitpid status, or 0 when there is no child to wait for.
    int Wait() {
        int status = 0;
        if (pid_ > 0) waitpid(pid_, &status, 0);
        pid_ = -1;
        return status;
    }

  private:
    pid_t pid_ = -1;
    int stdin_ = -1;
    int stdout_ = -1;
};

// Returns the text after the key if the line starts with it, otherwise an empty string:
// ("KITE_ROOT=/tmp/r", "KITE_ROOT=") gives "/tmp/r".
std::string Value(const std::string& line, const std::string& key) {
    return line.compare(0, key.size(), key) == 0 ? line.substr(key.size()) : "";
}

// Uses one connection per command and returns only the first reply line. snprintf cuts a path that
// is too long for sun_path. The socket() result is not checked, so a failure there only shows up
// as "connect failed".
std::string AskSocket(const std::string& path, const std::string& line) {
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    struct sockaddr_un addr = {};
    addr.sun_family = AF_UNIX;
    snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
    if (connect(fd, reinterpret_cast<struct sockaddr*>(&addr), sizeof addr) != 0) {
        close(fd);
        return "connect failed";
    }
    std::string text = line + "\n";
    (void)!write(fd, text.data(), text.size());
    std::string reply;
    char c;
    while (read(fd, &c, 1) == 1 && c != '\n') reply.push_back(c);
    close(fd);
    return reply;
}

}  // namespace

TEST(SimProgram, StartsARegisteredCardAndTakesControlFromStdinAndSocket) {
    char scenario[] = "/tmp/cardsim-scenario.XXXXXX";
    int sfd = mkstemp(scenario);
    ASSERT_GE(sfd, 0);
    std::string text =
        "# echo is off from the start\nset echo off\nscript AT+CGMM OK \"Model X\"\n";
    ASSERT_EQ(write(sfd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    close(sfd);

    // The program first prints its root and control socket path, one line each.
    Program program({"--scenario", scenario});
    ASSERT_TRUE(program.started());
    std::string root = Value(program.ReadLine(), "KITE_ROOT=");
    std::string control = Value(program.ReadLine(), "CONTROL=");
    ASSERT_FALSE(root.empty());
    ASSERT_FALSE(control.empty());

    HostPort host(root + "/dev/ttyHS0");
    ASSERT_TRUE(host.ok());
    // The scenario has already turned echo off, so no echo precedes the answer.
    EXPECT_EQ(host.Command("AT+CGMM"), "\r\nModel X\r\n\r\nOK\r\n");

    program.Send("unsolicited \"+CREG: 5\"\n");
    // A command given on stdin is answered on stdout.
    EXPECT_EQ(program.ReadLine(), "ok");
    EXPECT_EQ(host.ReadUntil("+CREG: 5\r\n"), "\r\n+CREG: 5\r\n");
    EXPECT_EQ(AskSocket(control, "raw \"\\r\\nRING\\r\\n\""), "ok");
    EXPECT_EQ(host.ReadUntil("RING\r\n"), "\r\nRING\r\n");

    program.CloseInput();  // the end of standard input ends the run
    int status = program.Wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    struct stat st;
    EXPECT_NE(stat(root.c_str(), &st), 0);  // the temporary root is gone
    unlink(scenario);
}

TEST(SimProgram, RefusesABadScenarioLine) {
    char scenario[] = "/tmp/cardsim-scenario.XXXXXX";
    int sfd = mkstemp(scenario);
    ASSERT_GE(sfd, 0);
    // 11 is the length of "set cmee 9\n". The program must exit with status 1 before printing any
    // line the test would read.
    ASSERT_EQ(write(sfd, "set cmee 9\n", 11), 11);
    close(sfd);
    Program program({"--scenario", scenario});
    ASSERT_TRUE(program.started());
    int status = program.Wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
    unlink(scenario);
}
