// SPDX-License-Identifier: GPL-2.0-or-later
// The one-capability network helper: it refuses anything but its five
// forms for vyn0 with dotted IPv4 addresses; a copy holding cap_net_admin
// (setcap) configures vyn0 for an unprivileged user (setpriv) in a private
// network namespace, whatever KITE_ROOT or GTK_MODULES say; without the
// capability it can do nothing, and a user who cannot use it is told what
// to do before anything is dialled or configured.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "sim/lib/card_simulator.h"
#include "support/polkit_stand_in.h"
#include "support/private_network.h"
#include "support/private_system_bus.h"

extern char** environ;

namespace {

const std::string kHelper = NETCFG_PROGRAM;
const char* const kNobody = "65534";
// Another unprivileged user, also in the helper's group.
const char* const kOther = "65533";
// The helper's group in the test's private /etc.
const char* const kHelperGroupId = "4242";

int StatusOf(const ProgramOutput& output) {
    return WIFEXITED(output.status) ? WEXITSTATUS(output.status) : -1;
}

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

struct Refused {
    std::vector<std::string> arguments;
};

const Refused kRefused[] = {
    {{}},
    {{"up"}},
    {{"up", "eth0", "192.0.2.10"}},
    {{"up", "vyn1", "192.0.2.10"}},
    {{"up", "vyn0"}},
    {{"up", "vyn0", "192.0.2"}},
    {{"up", "vyn0", "192.0.2.256"}},
    {{"up", "vyn0", "0x7f.0.0.1"}},
    {{"up", "vyn0", " 192.0.2.10"}},
    {{"up", "vyn0", "::1"}},
    {{"up", "vyn0", "192.0.2.10", "extra"}},
    {{"down", "vyn0", "extra"}},
    {{"dns", "vyn0", "192.0.2.53"}},
    {{"dns", "vyn0", "192.0.2.53", "example.test"}},
    {{"dns", "vyn0", "192.0.2.53", "192.0.2.54", "192.0.2.55"}},
    {{"revert-dns", "eth0"}},
    {{"shell", "vyn0"}},
    {{"check"}},
    {{"check", "eth0"}},
    {{"check", "vyn0", "extra"}},
    // No host may have these: unspecified, broadcast, multicast, loopback,
    // reserved.
    {{"up", "vyn0", "0.0.0.0"}},
    {{"up", "vyn0", "0.1.2.3"}},
    {{"up", "vyn0", "255.255.255.255"}},
    {{"up", "vyn0", "224.0.0.1"}},
    {{"up", "vyn0", "239.255.255.250"}},
    {{"up", "vyn0", "127.0.0.1"}},
    {{"up", "vyn0", "127.255.0.9"}},
    {{"up", "vyn0", "240.0.0.1"}},
    {{"up", "vyn0", "250.1.2.3"}},
};

TEST(Netcfg, RefusesAnyOtherInterfaceAddressOrArgument) {
    for (const Refused& c : kRefused) {
        std::vector<std::string> argv{kHelper};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        const ProgramOutput result = Capture(argv);
        std::string shown;
        for (const std::string& a : c.arguments) shown += "[" + a + "]";
        EXPECT_EQ(StatusOf(result), 2) << shown;
    }
}

class NetcfgCapability : public ::testing::Test {
  protected:
    void SetUp() override {
        if (geteuid() != 0) GTEST_SKIP() << "needs root (namespaces, setcap, setpriv)";
        if (!InsidePrivateNetwork()) return;
        char pattern[] = "/tmp/kite-netcfg-XXXXXX";
        dir_ = mkdtemp(pattern);
        chmod(dir_.c_str(), 0755);
        // The helper's group, as the package creates it.
        std::string error;
        ASSERT_TRUE(MountPrivateEtc(dir_ + "/etc", &error)) << error;
        std::ofstream("/etc/group", std::ios::app) << "netdev:x:" << kHelperGroupId << ":\n";
        copy_ = dir_ + "/wayfarerlink-netcfg";
        ASSERT_EQ(StatusOf(Capture({"/bin/cp", kHelper, copy_})), 0);
        chmod(copy_.c_str(), 0755);
    }
    void TearDown() override {
        if (!dir_.empty()) Capture({"/bin/rm", "-rf", dir_});
    }

    // Runs the program as nobody, a member of the helper's group, with no
    // capability of its own, with extra environment entries.
    static ProgramOutput AsNobody(const std::vector<std::string>& command,
                                  const std::vector<std::string>& environment = {}) {
        return Capture(AsUserArguments(kNobody, true, command, environment));
    }

    static std::vector<std::string> AsUserArguments(const char* uid, bool inGroup,
                                                    const std::vector<std::string>& command,
                                                    const std::vector<std::string>& environment) {
        std::vector<std::string> argv{"/usr/bin/setpriv", "--reuid", uid, "--regid", uid};
        if (inGroup) {
            argv.insert(argv.end(), {"--groups", kHelperGroupId});
        } else {
            argv.push_back("--clear-groups");
        }
        argv.insert(argv.end(), {"--inh-caps=-all", "--"});
        if (!environment.empty()) {
            argv.push_back("/usr/bin/env");
            argv.insert(argv.end(), environment.begin(), environment.end());
        }
        argv.insert(argv.end(), command.begin(), command.end());
        return argv;
    }

    // Runs the program as a user with `card` (when not -1) as its
    // descriptor 3; collects standard output and standard error together.
    static ProgramOutput AsUserWithCard(const char* uid, bool inGroup, int card,
                                        const std::vector<std::string>& command,
                                        const std::vector<std::string>& environment = {}) {
        std::vector<std::string> argv = AsUserArguments(uid, inGroup, command, environment);
        std::vector<char*> pointers;
        for (std::string& a : argv) pointers.push_back(&a[0]);
        pointers.push_back(nullptr);
        ProgramOutput result;
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0) return result;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, ends[1], 1);
        posix_spawn_file_actions_adddup2(&actions, ends[1], 2);
        if (card >= 0) posix_spawn_file_actions_adddup2(&actions, card, 3);
        pid_t child = -1;
        const int error =
            posix_spawn(&child, pointers[0], &actions, nullptr, pointers.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(ends[1]);
        if (error == 0) {
            char buffer[4096];
            ssize_t count;
            while ((count = read(ends[0], buffer, sizeof buffer)) > 0)
                result.output.append(buffer, static_cast<size_t>(count));
            waitpid(child, &result.status, 0);
        }
        close(ends[0]);
        return result;
    }

    // Opens a port node of the card as a program using it would; locked
    // when asked.
    static int OpenPort(cardsim::CardSimulator& sim, int index, bool locked) {
        const std::string node = sim.Root() + "/dev/ttyHS" + std::to_string(index);
        const int fd = open(node.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0 && locked && flock(fd, LOCK_EX | LOCK_NB) != 0) {
            close(fd);
            return -1;
        }
        return fd;
    }

    static std::string Addresses() {
        return Capture({"/sbin/ip", "-4", "-o", "addr", "show", "dev", "vyn0"}).output;
    }
    static std::string Routes() { return Capture({"/sbin/ip", "-4", "route"}).output; }

    // Plugs the card with its network interface and lets nobody read the
    // driver's files and use the card's ports, as the device's group would
    // allow on a real host.
    static void PlugForNobody(cardsim::CardSimulator& sim) {
        cardsim::PlugOptions options;
        options.tun = true;
        sim.Plug(options);
        chmod(sim.Root().c_str(), 0755);
        for (const char* node : {"/dev/ttyHS0", "/dev/ttyHS2"}) {
            ASSERT_EQ(chown((sim.Root() + node).c_str(), 65534, 65534), 0) << node;
        }
    }

    std::string dir_;
    std::string copy_;
};

TEST_F(NetcfgCapability, CopyWithTheCapabilityConfiguresVyn0ForAnUnprivilegedUser) {
    if (!InsidePrivateNetwork()) return RunCurrentTestInPrivateNetwork();
    cardsim::CardSimulator sim;
    ASSERT_NO_FATAL_FAILURE(PlugForNobody(sim));
    const int card = OpenPort(sim, 0, true);
    ASSERT_GE(card, 0);
    const std::string root = "KITE_ROOT=" + sim.Root();

    // Without the capability nothing can be done.
    EXPECT_EQ(
        StatusOf(AsUserWithCard(kNobody, true, card, {copy_, "up", "vyn0", "192.0.2.10"}, {root})),
        1);
    EXPECT_FALSE(Contains(Addresses(), "inet ")) << Addresses();

    ASSERT_EQ(StatusOf(Capture({"/usr/sbin/setcap", "cap_net_admin=ep", copy_})), 0);
    // The caller's environment changes nothing: no modules, no libnl
    // debugging (its library reads that before the helper's main runs).
    const std::vector<std::string> environment = {root, "GTK_MODULES=" + dir_ + "/module.so",
                                                  "LD_PRELOAD=" + dir_ + "/preload.so", "NLDBG=4",
                                                  "NLCB=debug"};
    const ProgramOutput up =
        AsUserWithCard(kNobody, true, card, {copy_, "up", "vyn0", "192.0.2.10"}, environment);
    EXPECT_EQ(StatusOf(up), 0) << up.output;
    EXPECT_EQ(up.output, "");
    EXPECT_TRUE(Contains(Addresses(), "inet 192.0.2.10/32")) << Addresses();
    EXPECT_TRUE(Contains(Routes(), "default dev vyn0")) << Routes();
    // Still nothing but vyn0.
    EXPECT_EQ(StatusOf(AsUserWithCard(kNobody, true, card, {copy_, "down", "lo"}, {root})), 2);

    const ProgramOutput down =
        AsUserWithCard(kNobody, true, card, {copy_, "down", "vyn0"}, environment);
    EXPECT_EQ(StatusOf(down), 0) << down.output;
    EXPECT_EQ(down.output, "");
    EXPECT_FALSE(Contains(Addresses(), "inet ")) << Addresses();
    EXPECT_FALSE(Contains(Routes(), "default")) << Routes();
    close(card);
}

// The helper acts only for a member of its group who holds the card (its
// command port, open and locked, as descriptor 3), and changes a
// configured link only for the user who brought it up.
TEST_F(NetcfgCapability, RefusesCallersThatDoNotHoldTheCardOrTheLink) {
    if (!InsidePrivateNetwork()) return RunCurrentTestInPrivateNetwork();
    ASSERT_EQ(StatusOf(Capture({"/usr/sbin/setcap", "cap_net_admin=ep", copy_})), 0);
    cardsim::CardSimulator sim;
    ASSERT_NO_FATAL_FAILURE(PlugForNobody(sim));
    const int card = OpenPort(sim, 0, true);
    const int unlocked = OpenPort(sim, 0, false);
    const int otherPort = OpenPort(sim, 2, true);
    const int nothing = open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_TRUE(card >= 0 && unlocked >= 0 && otherPort >= 0 && nothing >= 0);
    // A tree nobody made looks like a card's driver files, with nobody's
    // own terminal as its command port.
    const std::string fake = dir_ + "/fake";
    ASSERT_EQ(StatusOf(Capture({"/bin/cp", "-a", sim.Root(), fake})), 0);
    ASSERT_EQ(StatusOf(Capture({"/bin/chown", "-R", "-h", kNobody, fake})), 0);
    const std::string root = "KITE_ROOT=" + sim.Root();
    // A link configured by root, as root's own program does it in-process.
    Capture({"/sbin/ip", "link", "set", "vyn0", "up"});

    // A link that is another user's: brought up by nobody.
    ASSERT_EQ(
        StatusOf(AsUserWithCard(kNobody, true, card, {copy_, "up", "vyn0", "192.0.2.10"}, {root})),
        0);
    ASSERT_EQ(StatusOf(Capture({"/sbin/ip", "addr", "add", "198.51.100.7/24", "dev", "lo"})), 0);

    struct Row {
        const char* what;
        const char* uid;
        bool inGroup;
        int descriptor;
        std::vector<std::string> arguments;
        std::string environment;
        int status;
    };
    const Row rows[] = {
        {"outside the group", kNobody, false, card, {"down", "vyn0"}, root, 126},
        {"outside the group, check", kNobody, false, -1, {"check", "vyn0"}, root, 126},
        {"no port", kNobody, true, -1, {"down", "vyn0"}, root, 4},
        {"not a port", kNobody, true, nothing, {"down", "vyn0"}, root, 4},
        {"port not locked", kNobody, true, unlocked, {"down", "vyn0"}, root, 4},
        {"not the command port", kNobody, true, otherPort, {"down", "vyn0"}, root, 4},
        {"a root prefix of nobody's",
         kNobody,
         true,
         card,
         {"down", "vyn0"},
         "KITE_ROOT=" + fake,
         4},
        {"another user's down", kOther, true, card, {"down", "vyn0"}, root, 4},
        {"another user's revert-dns", kOther, true, card, {"revert-dns", "vyn0"}, root, 4},
        {"another user's up", kOther, true, card, {"up", "vyn0", "192.0.2.11"}, root, 4},
        {"an address on another link",
         kNobody,
         true,
         card,
         {"up", "vyn0", "198.51.100.7"},
         root,
         2},
    };
    for (const Row& row : rows) {
        std::vector<std::string> command{copy_};
        command.insert(command.end(), row.arguments.begin(), row.arguments.end());
        const ProgramOutput run =
            AsUserWithCard(row.uid, row.inGroup, row.descriptor, command, {row.environment});
        EXPECT_EQ(StatusOf(run), row.status) << row.what << ": " << run.output;
        EXPECT_TRUE(Contains(Addresses(), "inet 192.0.2.10/32")) << row.what << ": " << Addresses();
        EXPECT_TRUE(Contains(Routes(), "default dev vyn0")) << row.what << ": " << Routes();
    }
    // The user who brought it up takes it down.
    EXPECT_EQ(StatusOf(AsUserWithCard(kNobody, true, card, {copy_, "down", "vyn0"}, {root})), 0);
    EXPECT_FALSE(Contains(Addresses(), "inet ")) << Addresses();

    // A link root configured is root's alone.
    ASSERT_EQ(StatusOf(Capture({"/sbin/ip", "addr", "add", "192.0.2.20/32", "dev", "vyn0"})), 0);
    const ProgramOutput down = AsUserWithCard(kOther, true, card, {copy_, "down", "vyn0"}, {root});
    EXPECT_EQ(StatusOf(down), 4) << down.output;
    EXPECT_TRUE(Contains(Addresses(), "inet 192.0.2.20/32")) << Addresses();
    for (int fd : {card, unlocked, otherPort, nothing}) close(fd);
}

// kitectl run by an unprivileged user holds no capability: it connects
// through the helper, which gives vyn0 its address and route and hands the
// name servers to systemd-resolved, and takes them all back. resolved
// trusts a capability only from root, so it asks polkit for the helper: a
// site rule (here a stand-in) must allow the device's users its link
// actions.
TEST_F(NetcfgCapability, UnprivilegedKitectlConnectsThroughTheHelper) {
    if (!InsidePrivateNetwork()) return RunCurrentTestInPrivateNetwork();
    ASSERT_EQ(StatusOf(Capture({"/usr/sbin/setcap", "cap_net_admin=ep", copy_})), 0);
    PrivateSystemBus bus(dir_ + "/bus");
    std::string error;
    ASSERT_TRUE(bus.Start(&error)) << error;
    PolkitStandIn polkit(
        {"org.freedesktop.resolve1.set-dns-servers", "org.freedesktop.resolve1.set-domains",
         "org.freedesktop.resolve1.set-default-route", "org.freedesktop.resolve1.revert"});
    ASSERT_TRUE(polkit.Start(&error)) << error;
    ASSERT_TRUE(bus.StartResolved(&error)) << error;
    cardsim::CardSimulator sim;
    sim.Edit([](cardsim::CardState& s) {
        s.sim.pinLock = false;
        s.wan.ip = "192.0.2.10";
        s.wan.gateway = "192.0.2.1";
        s.wan.dns1 = "192.0.2.53";
        s.wan.dns2 = "192.0.2.54";
    });
    ASSERT_NO_FATAL_FAILURE(PlugForNobody(sim));
    const std::string out = dir_ + "/kitectl.out";
    const std::vector<std::string> argv = {"/usr/bin/setpriv",
                                           "--reuid",
                                           kNobody,
                                           "--regid",
                                           kNobody,
                                           "--groups",
                                           kHelperGroupId,
                                           "--inh-caps=-all",
                                           "--",
                                           "/usr/bin/env",
                                           "KITE_ROOT=" + sim.Root(),
                                           "KITE_NETCFG=" + copy_,
                                           KITECTL_PROGRAM,
                                           "connect"};
    std::vector<char*> pointers;
    for (const std::string& a : argv) pointers.push_back(const_cast<char*>(a.c_str()));
    pointers.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t kitectl = -1;
    ASSERT_EQ(posix_spawn(&kitectl, pointers[0], &actions, nullptr, pointers.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    const auto read = [&] {
        std::ifstream in(out);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    };
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!Contains(read(), "Connected to internet: vyn0") &&
           std::chrono::steady_clock::now() < end && waitpid(kitectl, nullptr, WNOHANG) == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(Contains(read(), "Connected to internet: vyn0")) << read();
    EXPECT_TRUE(Contains(Addresses(), "inet 192.0.2.10/32")) << Addresses();
    EXPECT_TRUE(Contains(Routes(), "default dev vyn0")) << Routes();
    EXPECT_TRUE(Contains(bus.Resolvectl("dns vyn0"), "192.0.2.53 192.0.2.54"))
        << bus.Resolvectl("dns vyn0");

    kill(kitectl, SIGTERM);
    int status = -1;
    waitpid(kitectl, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << read();
    EXPECT_FALSE(Contains(Addresses(), "inet ")) << Addresses();
    EXPECT_FALSE(Contains(Routes(), "default")) << Routes();
    EXPECT_FALSE(Contains(bus.Resolvectl("dns vyn0"), "192.0.2.53")) << bus.Resolvectl("dns vyn0");
    EXPECT_FALSE(polkit.Asked().empty());
}

// A user for whom the helper cannot work is told, in one sentence, what to
// do about it; the card is never dialled and vyn0 stays unconfigured.
TEST_F(NetcfgCapability, KitectlSaysWhatToDoWhenTheHelperCannotWork) {
    if (!InsidePrivateNetwork()) return RunCurrentTestInPrivateNetwork();
    cardsim::CardSimulator sim;
    sim.Edit([](cardsim::CardState& s) { s.sim.pinLock = false; });
    ASSERT_NO_FATAL_FAILURE(PlugForNobody(sim));
    // Mode 0750 root:root: a user outside the helper's group may not run it.
    const std::string closed = dir_ + "/closed-netcfg";
    ASSERT_EQ(StatusOf(Capture({"/bin/cp", kHelper, closed})), 0);
    chmod(closed.c_str(), 0750);

    struct Row {
        const char* what;
        std::string helper;
        std::string sentence;
    };
    const Row rows[] = {
        {"missing", dir_ + "/absent",
         "The network helper " + dir_ + "/absent is missing: reinstall the package"},
        {"not in the group", closed,
         "You are not in the group netdev: ask an administrator to add you (adduser $USER "
         "netdev) and log in again"},
        {"no capability", copy_,
         "The network helper lacks its capability: reinstall the package or run setcap "
         "cap_net_admin+ep " +
             copy_},
    };
    for (const Row& row : rows) {
        const ProgramOutput run =
            AsNobody({KITECTL_PROGRAM, "--json", "connect"},
                     {"KITE_ROOT=" + sim.Root(), "KITE_NETCFG=" + row.helper});
        EXPECT_EQ(StatusOf(run), 1) << row.what << ": " << run.output;
        EXPECT_TRUE(Contains(run.output, row.sentence)) << row.what << ": " << run.output;
        EXPECT_FALSE(Contains(Addresses(), "inet ")) << row.what << ": " << Addresses();
    }
    // Never dialled (ending a call, "AT_OWANCALL=1,0,0", is part of every
    // set-up and shut-down).
    for (const cardsim::TranscriptEntry& entry : sim.Transcript()) {
        EXPECT_FALSE(Contains(entry.text, "AT_OWANCALL=1,1")) << entry.text;
    }
}

}  // namespace
