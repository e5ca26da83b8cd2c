// SPDX-License-Identifier: GPL-2.0-or-later
// The data connection on a real network stack: inside private network and
// mount namespaces the simulator creates vyn0 as a TUN interface, the real
// ifconfig and route configure it, a real ping proves the link, and the
// name servers go through the real files (and the real openresolv).
// Each test checks the host before, while and after the card is connected.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "connection/private_network_fixture.h"
#include "connection/temp_tree.h"
#include "kite/connection/host_program.h"
#include "kite/device/device_types.h"
#include "kite/kite.h"
#include "support/private_network.h"

namespace {

const std::string kConnectedResolvConf = "nameserver\t192.0.2.53\nnameserver\t192.0.2.54\n";
const char* const kBackup = "etc/resolv.conf.vyn0_backup";
// The far end of the link, answered by the card.
const char* const kPingTarget = "192.0.2.1";

std::string InterfaceAddresses() {
    return Capture({"/sbin/ip", "-4", "addr", "show", "dev", "vyn0"}).output;
}

std::string Routes() {
    return Capture({"/sbin/ip", "-4", "route"}).output;
}

bool PingThroughDefaultRoute() {
    return Capture({"/bin/ping", "-n", "-c", "1", "-W", "2", kPingTarget}).status == 0;
}

class NetworkSystem : public PrivateNetworkFixture {
  protected:
    void ExpectNoLink() {
        EXPECT_FALSE(Contains(InterfaceAddresses(), "inet ")) << InterfaceAddresses();
        EXPECT_FALSE(Contains(Routes(), "default")) << Routes();
        EXPECT_FALSE(PingThroughDefaultRoute());
    }

    void ExpectLink() {
        EXPECT_TRUE(Contains(InterfaceAddresses(), "inet 192.0.2.10/32")) << InterfaceAddresses();
        EXPECT_TRUE(Contains(Routes(), "default dev vyn0")) << Routes();
        const int answered = sim.EchoesAnswered();
        EXPECT_TRUE(PingThroughDefaultRoute());
        EXPECT_GT(sim.EchoesAnswered(), answered);
    }

    void ConnectAndWait() {
        ASSERT_EQ(KtConnect("internet", nullptr, nullptr), 0);
        ASSERT_TRUE(WaitForConnectionState(GSM::Connected));
    }
};

}  // namespace

TEST_F(NetworkSystem, DirectNameServersConnectAndDisconnect) {
    if (!InsidePrivateNetwork()) return RunCurrentTestInPrivateNetwork();
    ASSERT_TRUE(PlugInitialized(WithInterface()));
    for (int cycle = 0; cycle < 2; ++cycle) {
        SCOPED_TRACE("cycle " + std::to_string(cycle));
        ExpectNoLink();
        ASSERT_EQ(ReadHostFile("etc/resolv.conf"), kOriginalResolvConf);

        ConnectAndWait();
        ExpectLink();
        EXPECT_EQ(ReadHostFile("etc/resolv.conf"), kConnectedResolvConf);
        EXPECT_EQ(ReadHostFile(kBackup), kOriginalResolvConf);

        ASSERT_EQ(KtDisconnect(), 0);
        ExpectNoLink();
        EXPECT_EQ(ReadHostFile("etc/resolv.conf"), kOriginalResolvConf);
        EXPECT_FALSE(HostFileExists(kBackup));
    }
}

// Containers bind a single file over /etc/resolv.conf, which no rename can
// replace; the content must still come and go.
TEST_F(NetworkSystem, BoundResolvConfIsRewrittenInPlace) {
    if (!InsidePrivateNetwork()) return RunCurrentTestInPrivateNetwork();
    WriteHostFile("bound-resolv.conf", kOriginalResolvConf);
    ASSERT_EQ(mount(HostPath("bound-resolv.conf").c_str(), HostPath("etc/resolv.conf").c_str(),
                    nullptr, MS_BIND, nullptr),
              0);
    ASSERT_TRUE(PlugInitialized(WithInterface()));
    ConnectAndWait();
    EXPECT_EQ(ReadHostFile("bound-resolv.conf"), kConnectedResolvConf);
    ASSERT_EQ(KtDisconnect(), 0);
    EXPECT_EQ(ReadHostFile("bound-resolv.conf"), kOriginalResolvConf);
    EXPECT_FALSE(HostFileExists(kBackup));
    umount(HostPath("etc/resolv.conf").c_str());
}

TEST_F(NetworkSystem, IfconfigFailingReportsAndLeavesTheHostClean) {
    if (!InsidePrivateNetwork()) return RunCurrentTestInPrivateNetwork();
    // No interface: the real ifconfig fails.
    ASSERT_TRUE(PlugInitialized());
    ASSERT_EQ(KtConnect("internet", nullptr, nullptr), 0);
    ASSERT_TRUE(notifications.WaitForErrors(1, std::chrono::milliseconds(3000)));
    EXPECT_EQ(notifications.Errors().front().kind, KtErrorKindConnection);
    EXPECT_EQ(static_cast<unsigned>(notifications.Errors().front().code), 0x8400001Du);
    ASSERT_TRUE(WaitForConnectionState(GSM::Disconnected));
    EXPECT_FALSE(Contains(Routes(), "default"));
    EXPECT_EQ(ReadHostFile("etc/resolv.conf"), kOriginalResolvConf);
    EXPECT_FALSE(HostFileExists(kBackup));
}

TEST_F(NetworkSystem, MissingResolvConfTakesTheInterfaceDownAgain) {
    if (!InsidePrivateNetwork()) return RunCurrentTestInPrivateNetwork();
    ASSERT_EQ(unlink(HostPath("etc/resolv.conf").c_str()), 0);
    ASSERT_TRUE(PlugInitialized(WithInterface()));
    ASSERT_EQ(KtConnect("internet", nullptr, nullptr), 0);
    ASSERT_TRUE(notifications.WaitForErrors(1, std::chrono::milliseconds(3000)));
    EXPECT_EQ(notifications.Errors().front().code, KtErrorSystemCommandFailed);
    ASSERT_TRUE(WaitForConnectionState(GSM::Disconnected));
    ExpectNoLink();
    EXPECT_FALSE(HostFileExists("etc/resolv.conf"));
    EXPECT_FALSE(HostFileExists(kBackup));
}

TEST_F(NetworkSystem, CardPulledWhileConnectedLeavesTheHostClean) {
    if (!InsidePrivateNetwork()) return RunCurrentTestInPrivateNetwork();
    ASSERT_TRUE(PlugInitialized(WithInterface()));
    ConnectAndWait();
    ExpectLink();
    sim.Unplug();
    ASSERT_TRUE(WaitForDeviceState(GSM::NotFound));
    EXPECT_EQ(ConnectionState(), GSM::Disconnected);
    ExpectNoLink();
    EXPECT_EQ(ReadHostFile("etc/resolv.conf"), kOriginalResolvConf);
    EXPECT_FALSE(HostFileExists(kBackup));
}

// A process killed while connected cannot clean up; the backup it leaves is
// put back when the library starts next time.
TEST_F(NetworkSystem, KilledWhileConnectedBackupIsRestoredAtNextStart) {
    if (!InsidePrivateNetwork()) return RunCurrentTestInPrivateNetwork();
    if (const char* report = std::getenv("KITE_CONNECTION_TEST_VICTIM")) {
        // The victim: connect, tell where, and wait to be killed.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        ASSERT_TRUE(PlugInitialized(WithInterface()));
        ConnectAndWait();
        std::ofstream(std::string(report) + ".new") << sim.Root();
        rename((std::string(report) + ".new").c_str(), report);
        SleepMs(60000);
        return;
    }
    TempTree scratch;
    const std::string report = scratch.Path("victim-root");
    const int victim = StartCurrentTestAgain({"KITE_CONNECTION_TEST_VICTIM=" + report});
    ASSERT_GT(victim, 0);
    ASSERT_TRUE(WaitUntil(
        [&] {
            struct stat info {};
            return stat(report.c_str(), &info) == 0;
        },
        std::chrono::milliseconds(20000)));
    kill(victim, SIGKILL);
    waitpid(victim, nullptr, 0);
    std::string root;
    std::getline(std::ifstream(report), root);
    ASSERT_FALSE(root.empty());
    const auto read = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    EXPECT_EQ(read(root + "/etc/resolv.conf"), kConnectedResolvConf);
    EXPECT_EQ(read(root + "/" + kBackup), kOriginalResolvConf);

    // The next start, on the host the victim left.
    KtUninitialize();
    setenv("KITE_ROOT", root.c_str(), 1);
    ASSERT_EQ(KtInitialize(nullptr, &NotificationLog::OnEvent, &NotificationLog::OnError), 0);
    KtUninitialize();
    setenv("KITE_ROOT", sim.Root().c_str(), 1);
    EXPECT_EQ(read(root + "/etc/resolv.conf"), kOriginalResolvConf);
    struct stat info {};
    EXPECT_NE(lstat((root + "/" + kBackup).c_str(), &info), 0);
    TempTree::Remove(root);
}

// A run killed while connected leaves vyn0's address and the default route
// through it, and the next "route add" would find the route there. The
// library clears what this product sets (and nothing else: another
// interface's default route stays) at start and before a connect.
TEST_F(NetworkSystem, LeftoverLinkIsClearedAndOtherRoutesStay) {
    if (!InsidePrivateNetwork()) return RunCurrentTestInPrivateNetwork();
    ASSERT_TRUE(PlugInitialized(WithInterface()));
    const auto run = [](const std::vector<std::string>& argv) {
        const ProgramOutput result = Capture(argv);
        EXPECT_EQ(result.status, 0) << argv.back() << ": " << result.output;
    };
    // Another interface's default route (the namespace's loopback stands in
    // for the host's own network).
    run({"/sbin/ip", "link", "set", "lo", "up"});
    run({"/sbin/ip", "route", "add", "default", "dev", "lo", "metric", "100"});
    struct Case {
        const char* name;
        bool address;
        bool route;
        bool restart;  // cleared by the library's start rather than the connect
    } cases[] = {
        {"address and route, connect", true, true, false},
        {"route only, connect", false, true, false},
        {"address only, connect", true, false, false},
        {"address and route, start", true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        run({"/sbin/ip", "link", "set", "vyn0", "up"});
        if (c.address) run({"/sbin/ip", "addr", "add", "192.0.2.99/32", "dev", "vyn0"});
        if (c.route) run({"/sbin/ip", "route", "add", "default", "dev", "vyn0"});
        if (c.restart) {
            KtUninitialize();
            ASSERT_EQ(KtInitialize(nullptr, &NotificationLog::OnEvent, &NotificationLog::OnError),
                      0);
            EXPECT_FALSE(Contains(InterfaceAddresses(), "inet ")) << InterfaceAddresses();
            EXPECT_FALSE(Contains(Routes(), "default dev vyn0")) << Routes();
            ASSERT_TRUE(WaitForDeviceState(GSM::Found));
            ASSERT_EQ(KtInitDevice(1, 0), 0);
        }
        ConnectAndWait();
        EXPECT_TRUE(Contains(InterfaceAddresses(), "inet 192.0.2.10/32")) << InterfaceAddresses();
        EXPECT_FALSE(Contains(InterfaceAddresses(), "192.0.2.99")) << InterfaceAddresses();
        EXPECT_TRUE(Contains(Routes(), "default dev vyn0")) << Routes();
        EXPECT_TRUE(Contains(Routes(), "default dev lo")) << Routes();
        ASSERT_EQ(KtDisconnect(), 0);
        EXPECT_FALSE(Contains(Routes(), "default dev vyn0")) << Routes();
        EXPECT_TRUE(Contains(Routes(), "default dev lo")) << Routes();
        EXPECT_EQ(ReadHostFile("etc/resolv.conf"), kOriginalResolvConf);
    }
}

// ---- resolvconf -----------------------------------------------------------------------

namespace {

// openresolv, unpacked (never installed) by scripts/setup.sh.
std::string OpenresolvDirectory() {
    const char* dir = std::getenv("KITE_TEST_OPENRESOLV");
    return dir != nullptr ? dir : "/opt/wayfarer-test/openresolv";
}

class NetworkSystemResolvconf : public NetworkSystem {
  protected:
    // The machine's name service stays untouched: openresolv works on a
    // private copy of /etc, with its state in the test root.
    void PrepareHost() override {
        NetworkSystem::PrepareHost();
        const std::string unpacked = OpenresolvDirectory();
        std::ifstream original(unpacked + "/sbin/resolvconf");
        ASSERT_TRUE(original.good())
            << "openresolv is not unpacked at " << unpacked << ": run scripts/setup.sh";
        std::string error;
        ASSERT_TRUE(MountPrivateEtc(HostPath("private-etc"), &error)) << error;
        mkdir(HostPath("resolvconf-state").c_str(), 0755);
        std::ofstream("/etc/resolvconf.conf")
            << "resolv_conf=/etc/resolv.conf\nstate_dir=" << HostPath("resolvconf-state") << "\n";
        // The script as shipped, pointed at its unpacked helpers.
        std::ofstream script(HostPath("sbin/resolvconf"));
        for (std::string line; std::getline(original, line);) {
            if (line.rfind("LIBEXECDIR=", 0) == 0)
                line = "LIBEXECDIR=" + unpacked + "/lib/resolvconf";
            script << line << "\n";
        }
        script.close();
        chmod(HostPath("sbin/resolvconf").c_str(), 0755);
        // The host's own record, so /etc/resolv.conf is resolvconf's already.
        WriteHostFile("host-record", "nameserver 198.51.100.7\nsearch example.test\n");
        ASSERT_EQ(KtRunProgram({HostPath("sbin/resolvconf"), "-a", "eth9.test"},
                               HostPath("host-record").c_str()),
                  0);
    }
};

std::string EtcResolvConf() {
    std::ifstream in("/etc/resolv.conf", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

TEST_F(NetworkSystemResolvconf, ConnectAndDisconnect) {
    if (!InsidePrivateNetwork()) return RunCurrentTestInPrivateNetwork();
    ASSERT_TRUE(PlugInitialized(WithInterface()));
    const std::string before = EtcResolvConf();
    ASSERT_TRUE(Contains(before, "nameserver 198.51.100.7")) << before;
    for (int cycle = 0; cycle < 2; ++cycle) {
        SCOPED_TRACE("cycle " + std::to_string(cycle));
        ExpectNoLink();
        ConnectAndWait();
        ExpectLink();
        const std::string during = EtcResolvConf();
        EXPECT_TRUE(Contains(during, "nameserver 192.0.2.53")) << during;
        EXPECT_TRUE(Contains(during, "nameserver 192.0.2.54")) << during;
        EXPECT_FALSE(HostFileExists("etc/resolv_vyn0.conf"));
        // The direct way's files are not touched.
        EXPECT_EQ(ReadHostFile("etc/resolv.conf"), kOriginalResolvConf);
        EXPECT_FALSE(HostFileExists(kBackup));

        ASSERT_EQ(KtDisconnect(), 0);
        ExpectNoLink();
        EXPECT_EQ(EtcResolvConf(), before);
    }
}

// A run killed while connected left vyn0's record with resolvconf (and its
// mark): the next start withdraws it, so /etc/resolv.conf names only the
// host's servers again.
TEST_F(NetworkSystemResolvconf, RecordOfARunThatDiedIsGoneAfterTheNextStart) {
    if (!InsidePrivateNetwork()) return RunCurrentTestInPrivateNetwork();
    ASSERT_TRUE(PlugInitialized(WithInterface()));
    const std::string before = EtcResolvConf();
    KtUninitialize();
    WriteHostFile("dead-record", "nameserver 10.11.12.13\nnameserver 10.11.12.14\n");
    ASSERT_EQ(
        KtRunProgram({HostPath("sbin/resolvconf"), "-a", "vyn0"}, HostPath("dead-record").c_str()),
        0);
    mkdir(HostPath("run").c_str(), 0755);
    WriteHostFile("run/wayfarerlink-vyn0.resolvconf", "");
    ASSERT_TRUE(Contains(EtcResolvConf(), "nameserver 10.11.12.13")) << EtcResolvConf();

    ASSERT_EQ(KtInitialize(nullptr, &NotificationLog::OnEvent, &NotificationLog::OnError), 0);
    EXPECT_FALSE(Contains(EtcResolvConf(), "10.11.12.1")) << EtcResolvConf();
    EXPECT_EQ(EtcResolvConf(), before);
}

// ---- ifconfig and route, or netlink ---------------------------------------------------

namespace {

// What the kernel holds for the link: vyn0's IPv4 addresses and flags, and
// the IPv4 route table.
struct HostState {
    std::string addresses;
    std::string link;
    std::string routes;
    bool operator==(const HostState& other) const {
        return addresses == other.addresses && link == other.link && routes == other.routes;
    }
};

std::ostream& operator<<(std::ostream& out, const HostState& s) {
    return out << "addresses: " << s.addresses << "link: " << s.link << "routes: " << s.routes;
}

HostState CurrentHostState() {
    std::string link = Capture({"/sbin/ip", "-o", "link", "show", "dev", "vyn0"}).output;
    // Only the flags: counters and queue details are not the connection's.
    link = link.substr(0, link.find('>') + 1);
    return {Capture({"/sbin/ip", "-4", "-o", "addr", "show", "dev", "vyn0"}).output, link,
            Routes()};
}

}  // namespace

TEST_F(NetworkSystem, ProgramsAndNetlinkLeaveTheSameHostState) {
    if (!InsidePrivateNetwork()) return RunCurrentTestInPrivateNetwork();
    ASSERT_TRUE(PlugInitialized(WithInterface()));
    HostState connected[2];
    HostState disconnected[2];
    const char* const ways[2] = {"ifconfig and route", "netlink"};
    for (int way = 0; way < 2; ++way) {
        SCOPED_TRACE(ways[way]);
        if (way == 1) {
            // Without the programs, root configures the link in-process.
            ASSERT_EQ(unlink(HostPath("sbin/ifconfig").c_str()), 0);
            ASSERT_EQ(unlink(HostPath("sbin/route").c_str()), 0);
        }
        LogCapture log;
        ConnectAndWait();
        EXPECT_TRUE(log.Contains(std::string("Kt: Network steps through ") + ways[way]));
        ExpectLink();
        connected[way] = CurrentHostState();
        ASSERT_EQ(KtDisconnect(), 0);
        EXPECT_EQ(log.Count(std::string("Kt: Network steps through ") + ways[way]), 2);
        ExpectNoLink();
        disconnected[way] = CurrentHostState();
        EXPECT_EQ(ReadHostFile("etc/resolv.conf"), kOriginalResolvConf);
    }
    EXPECT_EQ(connected[0], connected[1]);
    EXPECT_EQ(disconnected[0], disconnected[1]);
}

// Whoever had the link before, a link root's program configured is marked
// as root's, either way: the network helper then changes it only for root.
TEST_F(NetworkSystem, RootsLinkIsMarkedAsRootsEitherWay) {
    if (!InsidePrivateNetwork()) return RunCurrentTestInPrivateNetwork();
    ASSERT_TRUE(PlugInitialized(WithInterface()));
    for (int way = 0; way < 2; ++way) {
        SCOPED_TRACE(way == 0 ? "ifconfig and route" : "netlink");
        if (way == 1) {
            ASSERT_EQ(unlink(HostPath("sbin/ifconfig").c_str()), 0);
            ASSERT_EQ(unlink(HostPath("sbin/route").c_str()), 0);
        }
        ASSERT_EQ(
            Capture({"/sbin/ip", "link", "set", "dev", "vyn0", "alias", "wayfarerlink uid 65534"})
                .status,
            0);
        ConnectAndWait();
        const std::string link = Capture({"/sbin/ip", "link", "show", "dev", "vyn0"}).output;
        EXPECT_TRUE(Contains(link, "alias wayfarerlink uid 0")) << link;
        ASSERT_EQ(KtDisconnect(), 0);
    }
}

TEST_F(NetworkSystem, NetlinkCardPulledWhileConnectedLeavesTheHostClean) {
    if (!InsidePrivateNetwork()) return RunCurrentTestInPrivateNetwork();
    ASSERT_EQ(unlink(HostPath("sbin/ifconfig").c_str()), 0);
    ASSERT_EQ(unlink(HostPath("sbin/route").c_str()), 0);
    LogCapture log;
    ASSERT_TRUE(PlugInitialized(WithInterface()));
    ConnectAndWait();
    EXPECT_TRUE(log.Contains("Kt: Network steps through netlink"));
    ExpectLink();
    sim.Unplug();
    ASSERT_TRUE(WaitForDeviceState(GSM::NotFound));
    EXPECT_EQ(ConnectionState(), GSM::Disconnected);
    ExpectNoLink();
    EXPECT_EQ(ReadHostFile("etc/resolv.conf"), kOriginalResolvConf);
    EXPECT_FALSE(HostFileExists(kBackup));
}
