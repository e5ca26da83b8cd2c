// The one-capability network helper: it refuses anything but its four
// forms for vyn0 with dotted IPv4 addresses; a copy holding cap_net_admin
// (setcap) configures vyn0 for an unprivileged user (setpriv) in a private
// network namespace, whatever KITE_ROOT or GTK_MODULES say; without the
// capability it can do nothing.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "sim/lib/card_simulator.h"
#include "support/private_network.h"

namespace {

const std::string kHelper = NETCFG_PROGRAM;
const char* const kNobody = "65534";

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
        copy_ = dir_ + "/wayfarerlink-netcfg";
        ASSERT_EQ(StatusOf(Capture({"/bin/cp", kHelper, copy_})), 0);
        chmod(copy_.c_str(), 0755);
    }
    void TearDown() override {
        if (!dir_.empty()) Capture({"/bin/rm", "-rf", dir_});
    }

    // Runs the program as nobody with no capability of its own, with extra
    // environment entries.
    static ProgramOutput AsNobody(const std::vector<std::string>& command,
                                  const std::vector<std::string>& environment = {}) {
        std::vector<std::string> argv{"/usr/bin/setpriv", "--reuid", kNobody,
                                      "--regid",          kNobody,   "--clear-groups",
                                      "--inh-caps=-all",  "--"};
        if (!environment.empty()) {
            argv.push_back("/usr/bin/env");
            argv.insert(argv.end(), environment.begin(), environment.end());
        }
        argv.insert(argv.end(), command.begin(), command.end());
        return Capture(argv);
    }

    static std::string Addresses() {
        return Capture({"/sbin/ip", "-4", "-o", "addr", "show", "dev", "vyn0"}).output;
    }
    static std::string Routes() { return Capture({"/sbin/ip", "-4", "route"}).output; }

    std::string dir_;
    std::string copy_;
};

TEST_F(NetcfgCapability, CopyWithTheCapabilityConfiguresVyn0ForAnUnprivilegedUser) {
    if (!InsidePrivateNetwork()) return RunCurrentTestInPrivateNetwork();
    cardsim::CardSimulator sim;
    cardsim::PlugOptions options;
    options.tun = true;
    sim.Plug(options);

    // Without the capability nothing can be done.
    EXPECT_EQ(StatusOf(AsNobody({copy_, "up", "vyn0", "192.0.2.10"})), 1);
    EXPECT_FALSE(Contains(Addresses(), "inet ")) << Addresses();

    ASSERT_EQ(StatusOf(Capture({"/usr/sbin/setcap", "cap_net_admin=ep", copy_})), 0);
    // The caller's environment changes nothing: no root prefix, no modules.
    const std::vector<std::string> environment = {"KITE_ROOT=" + dir_ + "/elsewhere",
                                                  "GTK_MODULES=" + dir_ + "/module.so",
                                                  "LD_PRELOAD=" + dir_ + "/preload.so"};
    const ProgramOutput up = AsNobody({copy_, "up", "vyn0", "192.0.2.10"}, environment);
    EXPECT_EQ(StatusOf(up), 0) << up.output;
    EXPECT_TRUE(Contains(Addresses(), "inet 192.0.2.10/32")) << Addresses();
    EXPECT_TRUE(Contains(Routes(), "default dev vyn0")) << Routes();
    // Still nothing but vyn0.
    EXPECT_EQ(StatusOf(AsNobody({copy_, "down", "lo"})), 2);

    const ProgramOutput down = AsNobody({copy_, "down", "vyn0"}, environment);
    EXPECT_EQ(StatusOf(down), 0) << down.output;
    EXPECT_FALSE(Contains(Addresses(), "inet ")) << Addresses();
    EXPECT_FALSE(Contains(Routes(), "default")) << Routes();
}

}  // namespace
