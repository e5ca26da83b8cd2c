// SPDX-License-Identifier: GPL-2.0-or-later
// connect and disconnect: the connection lives in the kitectl that opened
// it, which holds the card until it is interrupted or 'kitectl disconnect'
// is handed to it. The host side runs recording stand-ins for ifconfig and
// route, or, in a private network namespace, the real programs on a real
// vyn0.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "kitectl/kitectl_fixture.h"
#include "support/logind_stand_in.h"
#include "support/private_network.h"
#include "support/private_system_bus.h"

namespace {

// Written before each test; after a disconnect the tests compare resolv.conf against it to see it
// put back.
const char* const kOriginalResolvConf = "nameserver 198.51.100.7\n";

class KitectlConnection : public KitectlTest {
  protected:
    void SetUp() override {
        // For tests whose name contains "RealInterface", the run outside the private network only
        // relaunches the test inside one, so set-up is skipped there.
        if (!InsidePrivateNetwork() && IsSystemTest()) return;  // the outer run only relaunches
        KitectlTest::SetUp();
        mkdir(HostPath("etc").c_str(), 0755);
        mkdir(HostPath("sbin").c_str(), 0755);
        std::ofstream(HostPath("etc/resolv.conf")) << kOriginalResolvConf;
        // The addresses the card reports for the call; the tests expect them in the ifconfig line
        // and in resolv.conf.
        sim.Edit([](cardsim::CardState& s) {
            s.wan.ip = "192.0.2.10";
            s.wan.gateway = "192.0.2.1";
            s.wan.dns1 = "192.0.2.53";
            s.wan.dns2 = "192.0.2.54";
        });
    }

    // Reads the running test's name, so it is only usable while a test runs; gtest's
    // current_test_info gives null outside a test.
    static bool IsSystemTest() {
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        return std::string(info->name()).find("RealInterface") != std::string::npos;
    }

    // Writes an executable shell script under sbin that appends "<name> <arguments>" to host.log
    // and exits with status. Tests can then compare the exact commands kitectl ran, or make one
    // fail by giving a nonzero status.
    void InstallStandIn(const std::string& name, int status = 0) {
        const std::string path = HostPath("sbin/" + name);
        std::ofstream script(path);
        script << "#!/bin/sh\necho \"" << name << " $*\" >> '" << HostPath("host.log") << "'\nexit "
               << status << "\n";
        script.close();
        chmod(path.c_str(), 0755);
    }

    // Returns the whole file, or an empty string when it cannot be opened.
    std::string ReadHostFile(const std::string& relative) const {
        std::ifstream in(HostPath(relative));
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
};

// Finds "key": and reads the number that follows with atoll, skipping the key, its two quotes and
// the colon. A missing key gives -1, so a check for at least 0 still fails. atoll gives 0 when no
// digits follow.
long long JsonNumber(const std::string& json, const std::string& key) {
    const size_t at = json.find("\"" + key + "\":");
    if (at == std::string::npos) return -1;
    return std::atoll(json.c_str() + at + key.size() + 3);
}

TEST_F(KitectlConnection, ConnectHoldsTheConnectionUntilDisconnectIsHandedToIt) {
    InstallStandIn("ifconfig");
    InstallStandIn("route");
    // This process stays running and holds the connection; the later Run calls are separate
    // kitectl processes whose commands are handed to it.
    KitectlProcess connect({"connect"}, Options());
    ASSERT_TRUE(connect.WaitForOutput("Connected to internet: vyn0", 15000)) << connect.Err();
    EXPECT_TRUE(Contains(connect.Err(), "Connecting to internet... 0 s")) << connect.Err();
    EXPECT_TRUE(connect.WaitForError("run 'kitectl disconnect'", 5000)) << connect.Err();
    // A /32 netmask and a default route through the device are set, and resolv.conf now lists the
    // card's two name servers, tab-separated.
    EXPECT_EQ(ReadHostFile("host.log"),
              "ifconfig vyn0 192.0.2.10 netmask 255.255.255.255 up\nroute add default dev vyn0\n");
    EXPECT_EQ(ReadHostFile("etc/resolv.conf"), "nameserver\t192.0.2.53\nnameserver\t192.0.2.54\n");

    const KitectlResult status = Run({"--json", "status"});
    EXPECT_EQ(status.status, 0) << status.err;
    EXPECT_TRUE(
        Contains(status.out, "\"connection\":\"Connected\",\"interface\":{\"name\":\"vyn0\""))
        << status.out;
    // A second connect while the first still holds the card fails with status 1.
    const KitectlResult again = Run({"connect"});
    EXPECT_EQ(again.status, 1);
    EXPECT_TRUE(Contains(again.err, "KtErrorAlreadyConnected")) << again.err;

    const KitectlResult disconnect = Run({"disconnect"});
    EXPECT_EQ(disconnect.status, 0) << disconnect.err;
    EXPECT_EQ(disconnect.out, "Disconnected.\n");
    // The holder exits 0 only after the disconnect, having taken vyn0 down and put the original
    // resolv.conf back.
    EXPECT_EQ(connect.Wait(10000), 0) << connect.Err();
    EXPECT_TRUE(Contains(connect.Out(), "Disconnected.")) << connect.Out();
    EXPECT_TRUE(Contains(ReadHostFile("host.log"), "ifconfig vyn0 0.0.0.0 down\n"));
    EXPECT_EQ(ReadHostFile("etc/resolv.conf"), kOriginalResolvConf);
}

// kill's default, logout's hang-up and Ctrl-C all end the connection in
// order before kitectl exits.
TEST_F(KitectlConnection, AnInterruptEndsTheConnectionInOrder) {
    InstallStandIn("ifconfig");
    InstallStandIn("route");
    // Each signal gets an emptied log and a fresh connect, so nothing left from one round can
    // satisfy the checks of the next.
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(strsignal(signal));
        std::ofstream(HostPath("host.log"), std::ios::trunc).close();
        KitectlProcess connect({"--json", "connect", "--apn", "web.example"}, Options());
        ASSERT_TRUE(connect.WaitForOutput("\"connection\":\"Connected\"", 15000)) << connect.Err();
        EXPECT_TRUE(Contains(connect.Out(), "\"apn\":\"web.example\",\"interface\":\"vyn0\""))
            << connect.Out();
        // The APN given on the command line lands in context 1 of the card.
        EXPECT_EQ(sim.Snapshot().contexts.at(1).apn, "web.example");
        EXPECT_EQ(ReadHostFile("etc/resolv.conf"),
                  "nameserver\t192.0.2.53\nnameserver\t192.0.2.54\n");
        connect.Signal(signal);
        EXPECT_EQ(connect.Wait(10000), 0) << connect.Err();
        EXPECT_TRUE(Contains(connect.Out(), "{\"connection\":\"Disconnected\"}")) << connect.Out();
        EXPECT_TRUE(Contains(ReadHostFile("host.log"), "ifconfig vyn0 0.0.0.0 down\n"));
        EXPECT_EQ(ReadHostFile("etc/resolv.conf"), kOriginalResolvConf);
        // The resolv.conf backup made while connected must be gone after the restore; lstat fails
        // when nothing exists at the path, and it would succeed even for a dangling symlink.
        struct stat backup {};
        EXPECT_NE(lstat(HostPath("etc/resolv.conf.vyn0_backup").c_str(), &backup), 0);
        // The card's call state must be back at 0 as well as the host side.
        EXPECT_EQ(sim.Snapshot().wan.state, 0);
    }
}

TEST_F(KitectlConnection, FailuresEndWithTheReasonAndStatusOne) {
    // route is installed once for all cases. Each case installs its own ifconfig, and the case
    // that must fail to configure the interface gives it exit status 1.
    InstallStandIn("route");
    struct Case {
        const char* name;
        std::function<void()> prepare;
        std::vector<std::string> arguments;
        const char* message;
    };
    const Case cases[] = {
        {"the network refuses the call",
         [this] {
             InstallStandIn("ifconfig");
             sim.Edit([](cardsim::CardState& s) { s.wan.outcome = cardsim::WanOutcome::Fails; });
         },
         {"connect"},
         "connecting to internet failed: 0x84000012 (KtErrorConnectionLost)"},
        {"the interface cannot be configured",
         [this] { InstallStandIn("ifconfig", 1); },
         {"connect"},
         "0x8400001D (KtErrorSystemCommandFailed)"},
        {"no answer in time",
         [this] {
             InstallStandIn("ifconfig");
             // With connectPolls at 100 the card does not report a connection before the 1.5 s
             // timeout; the message gives the timeout as whole seconds, "1 s".
             sim.Edit([](cardsim::CardState& s) { s.wan.connectPolls = 100; });
         },
         {"connect", "--timeout", "1.5"},
         "no connection within 1 s; the attempt was ended"},
        {"the card never answers for the addresses",
         [this] {
             InstallStandIn("ifconfig");
             // An empty final answer, given once, to the address query leaves kitectl without an
             // answer from the card.
             cardsim::ScriptedAnswer silent;
             silent.pattern = "_OWANDATA?";
             silent.final = "";
             silent.times = 1;
             sim.Script(silent);
         },
         {"connect"},
         "connecting to internet failed: no answer from the card (0x84000002"},
        {"nothing to disconnect",
         [this] { InstallStandIn("ifconfig"); },
         {"disconnect"},
         "not connected: no 'kitectl connect' holds a connection on this card"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a default call, so one case's outcome or poll count does not carry
        // into the next.
        sim.Edit([](cardsim::CardState& s) { s.wan = cardsim::WanCall(); });
        c.prepare();
        const KitectlResult result = Run(c.arguments);
        EXPECT_EQ(result.status, 1) << result.err;
        EXPECT_TRUE(Contains(result.err, c.message)) << result.err;
        // Whatever the failure, the card's call must not be left in state 1.
        EXPECT_EQ(sim.Snapshot().wan.state == 1, false) << "the call was left up";
    }
}

TEST_F(KitectlConnection, RealInterfaceIsConfiguredCountedAndTakenDown) {
    // Outside a private network namespace the test relaunches itself inside one and returns; only
    // there does it touch a real interface.
    if (!InsidePrivateNetwork()) return RunCurrentTestInPrivateNetwork();
    cardsim::PlugOptions withInterface;
    withInterface.tun = true;
    sim.Plug(withInterface);
    // Links the real ifconfig and route into the host tree, so the commands kitectl runs under the
    // host root act on the real vyn0.
    symlink("/sbin/ifconfig", HostPath("sbin/ifconfig").c_str());
    symlink("/sbin/route", HostPath("sbin/route").c_str());
    const auto addresses = [] {
        return Capture({"/sbin/ip", "-4", "addr", "show", "dev", "vyn0"}).output;
    };
    // vyn0 must start without an IPv4 address, so the later check shows that connect set it.
    ASSERT_FALSE(Contains(addresses(), "inet ")) << addresses();

    KitectlProcess connect({"connect"}, Options());
    ASSERT_TRUE(connect.WaitForOutput("Connected to internet: vyn0 192.0.2.10", 15000))
        << connect.Err();
    EXPECT_TRUE(Contains(addresses(), "inet 192.0.2.10/32")) << addresses();
    EXPECT_TRUE(Contains(Capture({"/sbin/ip", "-4", "route"}).output, "default dev vyn0"));
    // Pinging the gateway sends traffic through vyn0, so the byte counters have something to show.
    EXPECT_EQ(Capture({"/bin/ping", "-n", "-c", "2", "-W", "2", "192.0.2.1"}).status, 0);

    const KitectlResult status = Run({"--json", "status"});
    ASSERT_EQ(status.status, 0) << status.err;
    EXPECT_TRUE(Contains(status.out, "\"up\":true,\"address\":\"192.0.2.10\"")) << status.out;
    // Two echo requests out, two replies in, each 84 bytes on the wire.
    EXPECT_GE(JsonNumber(status.out, "received_bytes"), 168) << status.out;
    EXPECT_GE(JsonNumber(status.out, "sent_bytes"), 168) << status.out;
    // The holder's own figures: time connected, rates, name servers in use.
    EXPECT_GE(JsonNumber(status.out, "connected_seconds"), 0) << status.out;
    EXPECT_GE(JsonNumber(status.out, "receive_rate"), 0) << status.out;
    EXPECT_TRUE(Contains(status.out, "\"name_servers\":[\"192.0.2.53\",\"192.0.2.54\"]"))
        << status.out;
    const KitectlResult human = Run({"status"});
    EXPECT_TRUE(Contains(human.out,
                         "Interface:\n  Name:           vyn0\n  Up:             yes\n"
                         "  Address:        192.0.2.10\n  Received bytes: "))
        << human.out;
    EXPECT_TRUE(Contains(human.out, "  Time connected: 0:00:")) << human.out;
    EXPECT_TRUE(Contains(human.out, "  Receive rate:   ")) << human.out;

    // Disconnecting must remove the address and the default route from the real interface and
    // restore resolv.conf.
    EXPECT_EQ(Run({"disconnect"}).status, 0);
    EXPECT_EQ(connect.Wait(10000), 0) << connect.Err();
    EXPECT_FALSE(Contains(addresses(), "inet ")) << addresses();
    EXPECT_FALSE(Contains(Capture({"/sbin/ip", "-4", "route"}).output, "default"));
    EXPECT_EQ(ReadHostFile("etc/resolv.conf"), kOriginalResolvConf);
    // The connection was a session of the data plan: vyn0's bytes, the
    // pings' included, counted when it ended.
    const KitectlResult usage = Run({"--json", "usage"});
    // The session record holds at least both directions of the pings: 168 bytes received plus 168
    // sent gives 336.
    EXPECT_GE(JsonNumber(usage.out, "home_bytes"), 336) << usage.out;
}

// The desktop program's settings file, in a configuration directory of
// the test's own.
class KitectlConnectionSettings : public KitectlConnection {
  protected:
    // Points XDG_CONFIG_HOME at a directory in the test's host tree and remembers whether it was
    // set, and to what, so TearDown can restore or unset it.
    void SetUp() override {
        KitectlConnection::SetUp();
        const char* old = getenv("XDG_CONFIG_HOME");
        savedXdg = old ? old : "";
        hadXdg = old != nullptr;
        setenv("XDG_CONFIG_HOME", HostPath("config").c_str(), 1);
        mkdir(HostPath("config").c_str(), 0700);
        mkdir(HostPath("config/wayfarerlink-connect").c_str(), 0700);
        InstallStandIn("ifconfig");
        InstallStandIn("route");
    }
    void TearDown() override {
        if (hadXdg) {
            setenv("XDG_CONFIG_HOME", savedXdg.c_str(), 1);
        } else {
            unsetenv("XDG_CONFIG_HOME");
        }
        KitectlConnection::TearDown();
    }
    // Every settings file begins with the [Connection] section header, followed by the given key
    // lines.
    void WriteSettings(const std::string& text) {
        std::ofstream(HostPath("config/wayfarerlink-connect/connection.conf")) << "[Connection]\n"
                                                                               << text;
    }
    std::string savedXdg;
    bool hadXdg = false;
};

TEST_F(KitectlConnectionSettings, ConnectTakesTheCredentialsFromTheSettings) {
    WriteSettings("User=alice\nPassword=s3cret\n");
    KitectlProcess connect({"connect"}, Options());
    ASSERT_TRUE(connect.WaitForOutput("Connected to internet: vyn0", 15000)) << connect.Err();
    // The credentials from the file reach the card password first, then user, in the AT$QCPDPP
    // command.
    EXPECT_TRUE(sim.WaitForCommand("AT$QCPDPP=1,1,s3cret,alice", 1000));
    EXPECT_EQ(Run({"disconnect"}).status, 0);
    EXPECT_EQ(connect.Wait(10000), 0) << connect.Err();
    // The password must not appear in either output stream of the holder.
    EXPECT_FALSE(Contains(connect.Out() + connect.Err(), "s3cret"));
    // Given on the command line, they win over the file.
    KitectlProcess given({"connect", "--user", "bob", "--password", "pw"}, Options());
    ASSERT_TRUE(given.WaitForOutput("Connected to internet: vyn0", 15000)) << given.Err();
    // Options on the command line replace both the user and the password from the file.
    EXPECT_TRUE(sim.WaitForCommand("AT$QCPDPP=1,1,pw,bob", 1000));
    EXPECT_EQ(Run({"disconnect"}).status, 0);
    EXPECT_EQ(given.Wait(10000), 0) << given.Err();
}

TEST_F(KitectlConnectionSettings, WrongValuesAreNotedAndCountAsDefaults) {
    // A comma in the password and a non-boolean AllowRoaming both count as wrong. They are named
    // in the error without echoing the password text, and AllowRoaming falls back to its default,
    // so roaming is refused.
    WriteSettings("User=alice\nPassword=a,b\nAllowRoaming=maybe\n");
    sim.SetRoaming(true);
    const KitectlResult result = Run({"connect"});
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(Contains(result.err, "wrong values for Password, AllowRoaming")) << result.err;
    EXPECT_FALSE(Contains(result.err, "a,b")) << result.err;
    EXPECT_TRUE(Contains(result.err, "roaming on")) << result.err;
}

TEST_F(KitectlConnectionSettings, RoamingIsRefusedUnlessAskedFor) {
    sim.SetRoaming(true);
    const KitectlResult refused = Run({"connect"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_TRUE(Contains(refused.err,
                         "roaming on Wayfarer One: data may be expensive; give "
                         "--roaming to connect anyway"))
        << refused.err;
    // The refusal comes before any call: the card never got a call command.
    EXPECT_EQ(sim.CountCommands("AT_OWANCALL=1,1*"), 0);

    KitectlProcess roaming({"connect", "--roaming"}, Options());
    ASSERT_TRUE(roaming.WaitForOutput("Connected to internet: vyn0", 15000)) << roaming.Err();
    EXPECT_EQ(Run({"disconnect"}).status, 0);
    EXPECT_EQ(roaming.Wait(10000), 0) << roaming.Err();

    // Allowed in the settings: no option needed.
    WriteSettings("AllowRoaming=1\n");
    KitectlProcess allowed({"connect"}, Options());
    ASSERT_TRUE(allowed.WaitForOutput("Connected to internet: vyn0", 15000)) << allowed.Err();
    EXPECT_EQ(Run({"disconnect"}).status, 0);
    EXPECT_EQ(allowed.Wait(10000), 0) << allowed.Err();
}

TEST_F(KitectlConnectionSettings, ApnSuggestionsFromTheProvidersDatabase) {
    const std::string real = "/usr/share/mobile-broadband-provider-info";
    // Without the database on this machine the test is skipped, but when CI is set its absence is
    // a failure.
    if (access((real + "/serviceproviders.xml").c_str(), R_OK) != 0) {
        if (getenv("CI")) FAIL() << "mobile-broadband-provider-info is not installed";
        GTEST_SKIP() << "needs mobile-broadband-provider-info";
    }
    // Without the database under the root: none found, and why.
    const KitectlResult none = Run({"apn", "suggest"});
    EXPECT_EQ(none.status, 1);
    EXPECT_TRUE(Contains(none.err, "no APN suggestion was found: no providers' database at"))
        << none.err;
    // Linking the real database under the host root is what makes it visible to kitectl; the run
    // just before shows it is not found without the link.
    mkdir(HostPath("usr").c_str(), 0755);
    mkdir(HostPath("usr/share").c_str(), 0755);
    ASSERT_EQ(symlink(real.c_str(), HostPath("usr/share/mobile-broadband-provider-info").c_str()),
              0);
    // The simulator's SIM is in network 262-01.
    const KitectlResult found = Run({"apn", "suggest"});
    EXPECT_EQ(found.status, 0) << found.err;
    EXPECT_TRUE(Contains(found.out, "\n  internet.t-mobile    T-Mobile(Telekom)")) << found.out;
    EXPECT_TRUE(Contains(found.err, "Several APNs: choose one")) << found.err;
    // Only internet APNs are suggested; the MMS one for the same network is left out.
    EXPECT_FALSE(Contains(found.out, "mms.t-mobile")) << found.out;
    const KitectlResult json = Run({"--json", "apn", "suggest"});
    EXPECT_TRUE(
        Contains(json.out, "\"apn\":\"internet.t-mobile\",\"provider\":\"T-Mobile(Telekom)\""))
        << json.out;
}

}  // namespace

// ---- Suspend through logind ---------------------------------------------------------------

TEST_F(KitectlConnection, SleepEndsTheHeldConnectionBeforeTheInhibitorCloses) {
    InstallStandIn("ifconfig");
    InstallStandIn("route");
    // A private system bus and the test's logind let the test see the sleep inhibitor kitectl
    // takes and the moment it closes it.
    PrivateSystemBus bus(HostPath("bus"));
    std::string error;
    ASSERT_TRUE(bus.StartInScratch(&error)) << error;
    LogindStandIn logind;
    ASSERT_TRUE(logind.Start(&error)) << error;
    // What the host looks like at the moment the inhibitor closes.
    logind.SetProbe(
        [&] { return ReadHostFile("host.log") + "--\n" + ReadHostFile("etc/resolv.conf"); });

    KitectlProcess connect({"connect"}, Options());
    ASSERT_TRUE(connect.WaitForOutput("Connected to internet: vyn0", 15000)) << connect.Err();
    // Once connected, the holder takes exactly one inhibitor, of the "sleep delay" kind.
    ASSERT_TRUE(logind.WaitForTaken(1, std::chrono::milliseconds(5000)));
    EXPECT_EQ(logind.Requests(), std::vector<std::string>({"sleep delay"}));

    // Announcing sleep must make the holder disconnect fully before it closes the inhibitor. The
    // probe taken at close already shows ifconfig down and the original resolv.conf.
    logind.EmitPrepareForSleep(true);
    ASSERT_TRUE(logind.WaitForClosed(1, std::chrono::milliseconds(10000)));
    EXPECT_EQ(logind.ProbesAtClose().front(),
              "ifconfig vyn0 192.0.2.10 netmask 255.255.255.255 up\nroute add default dev vyn0\n"
              "ifconfig vyn0 0.0.0.0 down\n--\n" +
                  std::string(kOriginalResolvConf));
    EXPECT_EQ(connect.Wait(10000), 0) << connect.Err();
    EXPECT_TRUE(Contains(connect.Out(), "Disconnected: the system is going to sleep."))
        << connect.Out();
    // Clears DBUS_SYSTEM_BUS_ADDRESS before the test ends, so later tests in the same process do
    // not use it.
    unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
}
