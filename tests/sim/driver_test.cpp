// SPDX-License-Identifier: GPL-2.0-or-later
// The simulated driver: the pseudo-terminal takes the port's serial settings,
// the files appear and disappear as a real driver publishes them, and letting
// go of a port makes a host's blocked read() return 0.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <future>
#include <thread>

#include "sim/lib/card_simulator.h"
#include "tests/sim/host_port.h"

using namespace cardsim;

namespace {

// Returns only the first whitespace-separated word, or an empty string if the file is missing.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::string word;
    in >> word;
    return word;
}

// lstat is used so that a /dev link counts as present even when its target is gone.
bool Exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// readlink writes no terminator, so the returned length is used. Returns an empty string on
// failure.
std::string LinkTarget(const std::string& path) {
    char buf[256];
    ssize_t n = readlink(path.c_str(), buf, sizeof buf - 1);
    return n < 0 ? "" : std::string(buf, static_cast<size_t>(n));
}

// A host thread blocked in read(), as the library's receiver is.
struct BlockedReader {
    // std::launch::async starts the thread immediately. The loop reads until read returns 0
    // (hang-up) or -1, and that last value becomes the future's result. The future from std::async
    // blocks in its destructor until the thread ends.
    explicit BlockedReader(int fd)
        : result(std::async(std::launch::async, [fd] {
              char buf[64];
              ssize_t n;
              do {
                  n = read(fd, buf, sizeof buf);
              } while (n > 0);
              return n;
          })) {}
    std::future<ssize_t> result;
};

}  // namespace

// Checks 115200 baud, 8 data bits, RTS/CTS and raw mode, without echo or canonical input. After a
// plug, echo is on, hence the echoed "AT\r".
TEST(SimDriver, PortTakesTheSerialSettings) {
    CardSimulator sim;
    sim.Plug();
    HostPort host(sim.Root() + "/dev/ttyHS0");
    ASSERT_TRUE(host.ok());
    struct termios t;
    ASSERT_EQ(tcgetattr(host.fd(), &t), 0);
    EXPECT_EQ(cfgetospeed(&t), B115200);
    EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_TRUE(t.c_cflag & CRTSCTS);
    EXPECT_FALSE(t.c_lflag & (ECHO | ICANON));
    EXPECT_EQ(host.Command("AT"), "AT\r\r\nOK\r\n");
}

TEST(SimDriver, PublishesRolesNodesAndNetworkFile) {
    CardSimulator sim;
    PlugOptions options;
    // Port 2 gets no role, so it has neither a role file nor a /dev node.
    options.ports = {{0, Role::Diagnostics},
                     {1, Role::Application},
                     {3, Role::Modem},
                     {4, Role::Network},
                     {5, Role::Application2}};
    sim.Plug(options);
    const std::string dev = sim.Root() + "/proc/vyn/devices/";
    EXPECT_EQ(ReadFile(dev + "ttyHS0"), "Diagnostics");
    EXPECT_EQ(ReadFile(dev + "ttyHS1"), "Application");
    EXPECT_FALSE(Exists(dev + "ttyHS2"));
    EXPECT_EQ(ReadFile(dev + "ttyHS3"), "Modem");
    EXPECT_EQ(ReadFile(dev + "ttyHS4"), "Network");
    EXPECT_EQ(ReadFile(dev + "ttyHS5"), "Application2");
    // The network interface gets its own role file beside the ports.
    EXPECT_EQ(ReadFile(dev + "vyn0"), "Network");
    for (int n : {0, 1, 3, 4, 5}) {
        // Each /dev node is a symlink to that port's pseudo-terminal slave.
        EXPECT_EQ(LinkTarget(sim.Root() + "/dev/ttyHS" + std::to_string(n)), sim.SlavePath(n));
    }
    EXPECT_FALSE(Exists(sim.Root() + "/dev/ttyHS2"));

    // Unsolicited reports go to the application port, not to the first port.
    HostPort app(sim.Root() + "/dev/ttyHS1");
    ASSERT_TRUE(app.ok());
    sim.Unsolicited("RING");
    EXPECT_EQ(app.ReadUntil("RING\r\n"), "\r\nRING\r\n");

    // Unplugging removes every role file and node.
    sim.Unplug();
    for (const char* f : {"ttyHS0", "ttyHS1", "ttyHS3", "ttyHS4", "ttyHS5", "vyn0"}) {
        EXPECT_FALSE(Exists(dev + f)) << f;
    }
    EXPECT_FALSE(Exists(sim.Root() + "/dev/ttyHS1"));
    EXPECT_FALSE(sim.Plugged());
}

TEST(SimDriver, BrokenRoleHasNoNode) {
    CardSimulator sim;
    sim.Plug();
    // The role file is published without a /dev node. Clearing the broken role removes that file
    // again.
    sim.PublishBrokenRole(3, "Diagnostics");
    EXPECT_EQ(ReadFile(sim.Root() + "/proc/vyn/devices/ttyHS3"), "Diagnostics");
    EXPECT_FALSE(Exists(sim.Root() + "/dev/ttyHS3"));
    sim.ClearBrokenRole(3);
    EXPECT_FALSE(Exists(sim.Root() + "/proc/vyn/devices/ttyHS3"));
}

TEST(SimDriver, TemporaryRootIsRemoved) {
    std::string root;
    {
        CardSimulator sim;
        root = sim.Root();
        sim.Plug();
        EXPECT_TRUE(Exists(root + "/dev/ttyHS0"));
    }
    // The temporary root goes away with the simulator object.
    EXPECT_FALSE(Exists(root));
}

TEST(SimDriver, HeldSlaveKeepsThePortAliveWhileTheHostHasItClosed) {
    CardSimulator sim;
    sim.Plug();
    {
        HostPort host(sim.Root() + "/dev/ttyHS0");
        ASSERT_TRUE(host.ok());
        // Echo is still on here; the later answer shows that ATE0 outlasted the host's close.
        EXPECT_EQ(host.Command("ATE0"), "ATE0\r\r\nOK\r\n");
    }
    sim.Unsolicited("RING");  // nobody listens; must not break the port
    HostPort again(sim.Root() + "/dev/ttyHS0");
    ASSERT_TRUE(again.ok());  // the host's open flushes what it did not read
    EXPECT_EQ(again.Command("AT"), "\r\nOK\r\n");
}

// Runs the test once for each unplug order.
class SimHangUp : public ::testing::TestWithParam<UnplugOrder> {};

TEST_P(SimHangUp, BlockedReadReturnsZeroAfterTheLastBytes) {
    // The simulator cannot hang up the port for the host without root.
    if (geteuid() != 0) GTEST_SKIP() << "needs root: TIOCVHANGUP";
    CardSimulator sim;
    sim.Plug();
    HostPort host(sim.Root() + "/dev/ttyHS0");
    ASSERT_TRUE(host.ok());
    ASSERT_EQ(host.Command("ATE0"), "ATE0\r\r\nOK\r\n");

    // The last line written before the driver lets go still reaches the host.
    std::promise<std::string> seen;
    // Gathers every byte until read returns 0; an error instead reports "read failed".
    std::thread reader([&] {
        std::string got;
        char buf[64];
        ssize_t n;
        while ((n = read(host.fd(), buf, sizeof buf)) > 0) got.append(buf, static_cast<size_t>(n));
        seen.set_value(n == 0 ? got : "read failed");
    });
    sim.Unsolicited("+CREG: 0");
    auto start = std::chrono::steady_clock::now();
    sim.Unplug({GetParam(), 60});
    // Unplug with 60 must take at least 60 ms.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(60));
    auto result = seen.get_future();
    // Joining only after the two-second wait keeps a reader that never returns from hanging the
    // test.
    ASSERT_EQ(result.wait_for(std::chrono::seconds(2)), std::future_status::ready);
    reader.join();
    EXPECT_EQ(result.get(), "\r\n+CREG: 0\r\n");
    EXPECT_FALSE(Exists(sim.Root() + "/proc/vyn/devices/ttyHS0"));
}

INSTANTIATE_TEST_SUITE_P(BothOrders, SimHangUp,
                         ::testing::Values(UnplugOrder::FilesFirst, UnplugOrder::HangUpFirst));

TEST(SimDriver, UnplugOrderIsObservable) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root: TIOCVHANGUP";
    for (UnplugOrder order : {UnplugOrder::FilesFirst, UnplugOrder::HangUpFirst}) {
        CardSimulator sim;
        sim.Plug();
        HostPort host(sim.Root() + "/dev/ttyHS0");
        ASSERT_TRUE(host.ok());
        const std::string roleFile = sim.Root() + "/proc/vyn/devices/ttyHS0";
        // Started before the unplug thread so that the read is already blocked when the unplug
        // begins.
        BlockedReader reader(host.fd());
        std::thread unplug([&] { sim.Unplug({order, 300}); });
        // The 100 ms sample falls between the two unplug steps. With FilesFirst, the role file is
        // gone while the read is still blocked; with HangUpFirst, the read has ended while the
        // role file is still there.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        bool readEnded =
            reader.result.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready;
        if (order == UnplugOrder::FilesFirst) {
            EXPECT_FALSE(Exists(roleFile));
            EXPECT_FALSE(readEnded);
        } else {
            EXPECT_TRUE(Exists(roleFile));
            EXPECT_TRUE(readEnded);
        }
        // Joined before get, so the hang-up step has finished and the read has returned 0.
        unplug.join();
        EXPECT_EQ(reader.result.get(), 0);
    }
}

TEST(SimDriver, HangUpWithoutWithdrawingFiles) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root: TIOCVHANGUP";
    CardSimulator sim;
    sim.Plug();
    HostPort host(sim.Root() + "/dev/ttyHS0");
    ASSERT_TRUE(host.ok());
    BlockedReader reader(host.fd());
    // HangUp ends the blocked read but leaves the role files in place.
    EXPECT_TRUE(sim.HangUp());
    ASSERT_EQ(reader.result.wait_for(std::chrono::seconds(2)), std::future_status::ready);
    EXPECT_EQ(reader.result.get(), 0);
    EXPECT_TRUE(Exists(sim.Root() + "/proc/vyn/devices/ttyHS0"));
    sim.Plug();  // a replug brings a working port again
    HostPort again(sim.Root() + "/dev/ttyHS0");
    ASSERT_TRUE(again.ok());
    // Echo is back on, so the replug starts from a fresh card state.
    EXPECT_EQ(again.Command("AT"), "AT\r\r\nOK\r\n");
}
