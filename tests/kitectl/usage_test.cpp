// SPDX-License-Identifier: GPL-2.0-or-later
// The command line itself: help, bad input, no card. Each bad input gets a
// clear message and status 2 before any card is looked for.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "kite/frame/kite_version.h"
#include "kitectl/kitectl_fixture.h"
#include "tools/kitectl/command_line.h"

namespace {

// One command line that must be refused, with a fragment of the expected error; the fragment is
// matched as a substring of standard error, so it may be only part of the full message.
struct BadInput {
    std::vector<std::string> arguments;
    const char* message;
};

// An empty subclass gives these tests their own suite name while keeping everything KitectlTest
// sets up.
class KitectlUsage : public KitectlTest {};

TEST_F(KitectlUsage, HelpListsEveryCommandAndTheExitStatuses) {
    const KitectlResult result = Run({"--help"});
    EXPECT_EQ(result.status, 0);
    // Each command from AllCommands must appear in the help indented by two spaces, so a command
    // added to that list without a help line fails here.
    for (const CommandEntry& entry : AllCommands()) {
        EXPECT_TRUE(Contains(result.out, "  " + entry.Name())) << entry.Name();
    }
    // These are the exit statuses the other tests rely on, such as 2 for bad input and 3 when no
    // card is found.
    for (const char* status :
         {"  0  success", "  2  usage", "  3  no card", "  4  busy", "  5  refused"}) {
        EXPECT_TRUE(Contains(result.out, status)) << status;
    }
    // Help for one group is limited to that group: the pin usage line appears, and a line from
    // another group such as "sms list" must not.
    const KitectlResult group = Run({"pin", "--help"});
    EXPECT_EQ(group.status, 0);
    EXPECT_TRUE(Contains(group.out, "pin enter [PIN] [--force]")) << group.out;
    EXPECT_FALSE(Contains(group.out, "sms list")) << group.out;
    EXPECT_TRUE(Contains(Run({"--version"}).out, "kitectl 1.0"));
}

// kitectl and the library it runs name the project's one version.
TEST_F(KitectlUsage, VersionAndLibraryBannerNameTheProjectVersion) {
    // The whole output is compared, trailing newline included; KITE_VERSION is joined to the
    // literals by adjacent-string concatenation, so it has to expand to a string literal.
    EXPECT_EQ(Run({"--version"}).out, "kitectl " KITE_VERSION "\n");
    // With -log, the library's banner is expected in standard output alongside the status output,
    // and it must carry the same version as --version.
    const KitectlResult logged = Run({"-log", "status"});
    EXPECT_TRUE(Contains(logged.out, "Kt: Kite v" KITE_VERSION " (MBCS library)")) << logged.out;
}

TEST_F(KitectlUsage, BadInputIsRefusedWithAMessageAndStatusTwo) {
    const BadInput cases[] = {
        {{}, "no command given"},
        {{"frobnicate"}, "unknown command 'frobnicate'"},
        {{"--bogus", "status"}, "unknown option --bogus"},
        {{"pin", "frob"},
         "unknown pin subcommand 'frob'; choose one of state|enter|puk|change|lock"},
        {{"networks"}, "networks needs a subcommand"},
        {{"status", "extra"}, "status: unexpected argument 'extra'"},
        {{"sms", "read"}, "sms read: missing argument"},
        {{"connect", "--frob"}, "connect: unknown option --frob"},
        {{"connect", "--apn"}, "connect: --apn needs a value"},
        {{"--card-timeout", "soon", "status"}, "--card-timeout: 'soon' is not a number"},
        {{"connect", "--timeout", "-3"}, "--timeout takes a number of seconds"},
        {{"sms", "read", "first"}, "INDEX is a storage index"},
        {{"sms", "delete", "-1"}, "unknown option -1"},
        {{"pin", "enter", "12ab"}, "a PIN is 4 to 8 digits"},
        {{"pin", "puk", "1234", "5678"}, "a PUK 8 digits"},
        {{"pin", "lock", "maybe", "1234"}, "say 'on' or 'off'"},
        {{"bands", "set", "EGSM,L800", "on"}, "unknown band 'L800'"},
        {{"bands", "set", "EGSM", "maybe"}, "say 'on' or 'off'"},
        {{"networks", "select", "262"}, "'262' is not a network code"},
        {{"networks", "select", "26202", "lte"}, "the technology is 'gsm' or 'umts'"},
        {{"system", "set", "fast"}, "MODE is a number"},
        {{"apn", "set", "web\"; AT+CFUN=0"}, "an APN is at most 100 letters, digits, '.' and '-'"},
        {{"apn", "set", "x@y_z^{"}, "'x@y_z^{' is not an APN"},
        {{"connect", "--apn", "internet;x"}, "the APN is at most 100 letters, digits, '.' and '-'"},
        {{"apn", "set", "caf\xc3\xa9"}, "'caf\xc3\xa9' is not an APN"},
        {{"connect", "--user", "user1", "--password", "p;+CFUN=0"},
         "the user name and password also without ',' ';' or"},
        {{"connect", "--user", "u,1", "--password", "p"}, "without ',' ';' or"},
        {{"apn", "get", "--context", "11"}, "--context takes a number from 1 to 10"},
        {{"call", "dial", "123;H"}, "cannot be dialled"},
        {{"at", "AT\rAT+CFUN=0"}, "one line of at most 1000 characters"},
        {{"at", "ATI", "--timeout", "0"}, "--timeout takes a number of seconds"},
    };
    // Nothing of this needs the card: it stays out of the picture.
    sim.Unplug();
    // Since the card is unplugged, any case that reached the card lookup would end with status 3
    // instead of 2, so each row also shows that parsing finishes before a card is looked for.
    for (const BadInput& c : cases) {
        std::string line;
        // Each argument is followed by a space; the joined line is used only to label failures.
        for (const std::string& a : c.arguments) line += a + " ";
        const KitectlResult result = Run(c.arguments);
        EXPECT_EQ(result.status, 2) << line << "\n" << result.err;
        EXPECT_TRUE(Contains(result.err, c.message)) << line << "\n" << result.err;
        // A refused command writes nothing to standard output, not even partial results.
        EXPECT_TRUE(result.out.empty()) << line << "\n" << result.out;
    }
}

// With --json, a usage error goes to standard output as one JSON object holding the message and
// the status, followed by a newline.
TEST_F(KitectlUsage, UsageErrorsAreJsonObjectsWithJson) {
    const KitectlResult result = Run({"--json", "frobnicate"});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out,
              "{\"error\":{\"message\":\"unknown command 'frobnicate'\",\"status\":2}}\n");
}

TEST_F(KitectlUsage, NoCardIsStatusThreeWithAClearMessage) {
    sim.Unplug();
    // A card timeout of 0.3 s keeps the wait short, and the message repeats that value as given.
    const KitectlResult result = Run({"--card-timeout", "0.3", "status"});
    EXPECT_EQ(result.status, 3) << result.err;
    EXPECT_TRUE(Contains(result.err, "no card: no modem card was found within 0.3 s"))
        << result.err;

    // In JSON mode the no-card status is reported inside the object on standard output.
    const KitectlResult json = Run({"--json", "--card-timeout", "0.3", "info"});
    EXPECT_EQ(json.status, 3);
    EXPECT_TRUE(Contains(json.out, "\"status\":3")) << json.out;
}

TEST_F(KitectlUsage, CardPluggedWhileWaitingIsFound) {
    sim.Unplug();
    // kitectl runs in the background while the card is still unplugged, and the card is plugged
    // 300 ms later, well inside its 10 s card timeout.
    KitectlProcess run({"--card-timeout", "10", "card", "osrls"}, Options());
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    sim.Plug();
    EXPECT_EQ(run.Wait(15000), 0) << run.Err();
    EXPECT_TRUE(Contains(run.Out(), "OSRLS: 1")) << run.Out();
}

TEST_F(KitectlUsage, ACardWhosePortCannotBeOpenedIsNamed) {
    // The driver lists the card, but its command port is no serial device.
    ASSERT_EQ(unlink(HostPath("dev/ttyHS0").c_str()), 0);
    // The port node is replaced by a directory, so the path still exists but cannot be opened as a
    // serial device; the result is still status 3, but the message names that port.
    ASSERT_EQ(mkdir(HostPath("dev/ttyHS0").c_str(), 0755), 0);
    const KitectlResult result = Run({"--card-timeout", "0.5", "status"});
    EXPECT_EQ(result.status, 3);
    EXPECT_TRUE(Contains(result.err,
                         "the card was detected but its command port /dev/ttyHS0 "
                         "could not be opened"))
        << result.err;
    rmdir(HostPath("dev/ttyHS0").c_str());
}

}  // namespace
