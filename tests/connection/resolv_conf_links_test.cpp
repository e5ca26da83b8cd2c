// SPDX-License-Identifier: GPL-2.0-or-later
// /etc/resolv.conf in each form a host has it: a symbolic link is never
// replaced, removed or written through; a regular file keeps its backup
// and comes back byte for byte.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "connection/connection_fixture.h"
#include "kite/device/device.h"
#include "kite/kite.h"
#include "support/private_network.h"
#include "support/private_system_bus.h"

namespace {

// Both contents are written into link targets before the run and compared byte for byte
// afterwards, so any write through the link would change them.
const char* const kStubContent = "# resolved's stub\nnameserver 127.0.0.53\noptions edns0\n";
const char* const kManagedContent = "# written by a network manager\nnameserver 203.0.113.9\n";

// One form of etc/resolv.conf; the name becomes the suffix of each instantiated test through the
// generator given to INSTANTIATE_TEST_SUITE_P.
struct LinkCase {
    const char* name;
    // Where etc/resolv.conf points (relative to the test root's etc/), or
    // nullptr for a regular file.
    const char* target;
    // The target's content, or nullptr for a dangling link.
    const char* content;
};

// Three link forms (to a stub file, to a file elsewhere, dangling) and the fixture's own regular
// file; each runs ConnectAndDisconnectLeaveItAsItWas once.
const LinkCase kCases[] = {
    {"StubOfResolved", "../run/systemd/resolve/stub-resolv.conf", kStubContent},
    {"PlainFileElsewhere", "../var/lib/manager/resolv.conf", kManagedContent},
    {"Dangling", "../run/nowhere/resolv.conf", nullptr},
    {"RegularFile", nullptr, nullptr},
};

class ResolvConfForms : public ConnectionFixture, public ::testing::WithParamInterface<LinkCase> {
  protected:
    // The base PrepareHost runs first so the regular file with kOriginalResolvConf exists; link
    // cases then replace it, and the RegularFile case keeps it.
    void PrepareHost() override {
        ConnectionFixture::PrepareHost();
        const LinkCase& c = GetParam();
        if (c.target == nullptr) return;  // the fixture's regular file stays
        // The fixture's file must be gone before symlink below, which fails with EEXIST on an
        // existing name.
        ASSERT_EQ(unlink(HostPath("etc/resolv.conf").c_str()), 0);
        if (c.content != nullptr) {
            // For "../run/systemd/resolve/stub-resolv.conf" this gives
            // "etc/../run/systemd/resolve/stub-resolv.conf" and the directory
            // "etc/../run/systemd/resolve", so the target is made under the test root, never in
            // the host's /run.
            const std::string target = "etc/" + std::string(c.target);
            const std::string directory = target.substr(0, target.rfind('/'));
            // The directory is single-quoted for the shell; mkdir -p also succeeds when parts
            // already exist.
            ASSERT_EQ(system(("mkdir -p '" + HostPath(directory) + "'").c_str()), 0);
            WriteHostFile(target, c.content);
        }
        // The link text stays relative and resolves against the test root's etc/, the same text
        // LinkText later compares.
        ASSERT_EQ(symlink(c.target, HostPath("etc/resolv.conf").c_str()), 0);
    }

    // Reads the link text, not the file it points to; a regular file or any readlink error gives
    // an empty string. readlink does not terminate the buffer, so the length n builds the string,
    // and at most 255 bytes are read.
    std::string LinkText() const {
        char buffer[256] = {};
        const ssize_t n = readlink(HostPath("etc/resolv.conf").c_str(), buffer, sizeof buffer - 1);
        return n < 0 ? std::string() : std::string(buffer, static_cast<size_t>(n));
    }
};

TEST_P(ResolvConfForms, ConnectAndDisconnectLeaveItAsItWas) {
    const LinkCase& c = GetParam();
    LogCapture log;
    ASSERT_TRUE(PlugInitialized());
    // Two cycles, so the second connect starts from what the first disconnect left; a stale backup
    // or a replaced link would show there.
    for (int cycle = 0; cycle < 2; ++cycle) {
        ASSERT_EQ(KtConnect("internet", nullptr, nullptr), 0);
        ASSERT_TRUE(WaitForConnectionState(GSM::Connected)) << "cycle " << cycle;
        if (c.target != nullptr) {
            // The link stays; the connection works without the servers.
            EXPECT_EQ(LinkText(), c.target);
            // With a link, the name servers go nowhere and this log line is the only sign of it.
            EXPECT_TRUE(
                log.Contains("Kt: Name servers not installed: /etc/resolv.conf is a "
                             "symbolic link and neither systemd-resolved nor "
                             "resolvconf manages it"));
        } else {
            // A regular file is rewritten with one tab-separated nameserver line per server.
            EXPECT_EQ(ReadHostFile("etc/resolv.conf"),
                      "nameserver\t192.0.2.53\nnameserver\t192.0.2.54\n");
        }
        ASSERT_EQ(KtDisconnect(), 0);
    }
    if (c.target != nullptr) {
        struct stat info {};
        // lstat examines the link itself, so the dangling case is checked too, where stat would
        // fail.
        ASSERT_EQ(lstat(HostPath("etc/resolv.conf").c_str(), &info), 0);
        EXPECT_TRUE(S_ISLNK(info.st_mode));
        EXPECT_EQ(LinkText(), c.target);
        if (c.content != nullptr) {
            EXPECT_EQ(ReadHostFile("etc/" + std::string(c.target)), c.content);
        } else {
            // Nothing created the dangling link's target directory.
            EXPECT_FALSE(HostFileExists("run/nowhere"));
        }
    } else {
        EXPECT_EQ(ReadHostFile("etc/resolv.conf"), kOriginalResolvConf);
    }
    // After the last disconnect no backup is left in either form, and no move of it was tried and
    // failed.
    EXPECT_FALSE(HostFileExists("etc/resolv.conf.vyn0_backup"));
    EXPECT_FALSE(log.Contains("'mv' failed"));
}

INSTANTIATE_TEST_SUITE_P(Forms, ResolvConfForms, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<LinkCase>& info) {
                             // E.g. the dangling case runs as
                             // Forms/ResolvConfForms.ConnectAndDisconnectLeaveItAsItWas/Dangling.
                             return std::string(info.param.name);
                         });

// A backup left by a run that died is never put over a link someone made
// meanwhile.
class ResolvConfBecameALink : public ConnectionFixture {
  protected:
    // A backup as an earlier run would have left it, and a link to etc/managed.conf put in place
    // of the regular file after it.
    void PrepareHost() override {
        ConnectionFixture::PrepareHost();
        WriteHostFile("etc/resolv.conf.vyn0_backup", kOriginalResolvConf);
        WriteHostFile("etc/managed.conf", kManagedContent);
        unlink(HostPath("etc/resolv.conf").c_str());
        // "managed.conf" resolves relative to etc/, beside the link.
        ASSERT_EQ(symlink("managed.conf", HostPath("etc/resolv.conf").c_str()), 0);
    }
};

// The body connects nothing; it checks the files after the fixture's set-up, which must have left
// the link, its target and the backup all as written.
TEST_F(ResolvConfBecameALink, BackupIsNotPutOverIt) {
    struct stat info {};
    ASSERT_EQ(lstat(HostPath("etc/resolv.conf").c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    EXPECT_EQ(ReadHostFile("etc/managed.conf"), kManagedContent);
    EXPECT_EQ(ReadHostFile("etc/resolv.conf.vyn0_backup"), kOriginalResolvConf);
}

}  // namespace

// ---- A name service that does not answer ----------------------------------------------

namespace {

// Owns resolved's name on a private bus but never answers a call.
class SilentResolved : public ConnectionFixture {
  protected:
    // The outer run only starts the inner one, which has a vyn0 of its own.
    void SetUp() override {
        // The outer run skips the base set-up entirely; the test body then restarts itself inside
        // the private namespaces.
        if (InsidePrivateNetwork()) ConnectionFixture::SetUp();
    }
    // A private bus under the test root, then a second connection that takes resolved's well-known
    // name; since nothing ever processes that connection, calls to the name wait without an
    // answer.
    void PrepareHost() override {
        ConnectionFixture::PrepareHost();
        bus_ = std::make_unique<PrivateSystemBus>(HostPath("bus"));
        std::string error;
        ASSERT_TRUE(bus_->StartInScratch(&error)) << error;
        // sd_bus_open_system follows DBUS_SYSTEM_BUS_ADDRESS, which TearDown unsets so later tests
        // do not reach this private bus.
        ASSERT_GE(sd_bus_open_system(&silent_), 0);
        ASSERT_GE(sd_bus_request_name(silent_, "org.freedesktop.resolve1", 0), 0);
    }
    void TearDown() override {
        if (!InsidePrivateNetwork()) return;
        // The library is taken down before the silent connection closes and the bus stops, so its
        // pending calls end against a bus that still exists.
        ConnectionFixture::TearDown();
        if (silent_ != nullptr) sd_bus_flush_close_unref(silent_);
        bus_.reset();
        unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
    }

    std::unique_ptr<PrivateSystemBus> bus_;
    sd_bus* silent_ = nullptr;
};

}  // namespace

TEST_F(SilentResolved, CallsEndAfterTheirBoundAndTheFileIsUsed) {
    // The outer run only re-executes this test inside the private namespaces and returns.
    if (!InsidePrivateNetwork()) return RunCurrentTestInPrivateNetwork();
    LogCapture log;
    cardsim::PlugOptions withInterface;
    withInterface.tun = true;
    ASSERT_TRUE(PlugInitialized(withInterface));
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(KtConnect("internet", nullptr, nullptr), 0);
    // The 20000 ms bound leaves room for the resolved call to time out before the files are used.
    ASSERT_TRUE(WaitForConnectionState(GSM::Connected, 20000));
    // At least five seconds show the call waited for its bound instead of failing at once.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_TRUE(
        log.Contains("Kt: systemd-resolved did not take the name servers, using files: "
                     "SetLinkDNS failed"));
    EXPECT_EQ(ReadHostFile("etc/resolv.conf"), "nameserver\t192.0.2.53\nnameserver\t192.0.2.54\n");
    ASSERT_EQ(KtDisconnect(), 0);
    // The regular file comes back exactly as the fixture wrote it.
    EXPECT_EQ(ReadHostFile("etc/resolv.conf"), kOriginalResolvConf);
}

TEST_F(SilentResolved, TheCardIsTakenUpWhileVyn0sOldLinkIsWithdrawnBesideIt) {
    if (!InsidePrivateNetwork()) return RunCurrentTestInPrivateNetwork();
    LogCapture log;
    cardsim::PlugOptions withInterface;
    withInterface.tun = true;
    ASSERT_TRUE(PlugInitialized(withInterface));
    // The last of the three lines; once it appears the order of all three can be read from the
    // captured lines.
    ASSERT_TRUE(log.WaitFor("Kt: systemd-resolved kept vyn0's name servers",
                            std::chrono::milliseconds(20000)));
    // The card was set up while the call to the silent name service waited.
    const std::vector<std::string> lines = log.Lines();
    // Index of the first captured line containing text, or -1 when none does.
    const auto at = [&](const std::string& text) {
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (lines[i].find(text) != std::string::npos) return static_cast<long>(i);
        return -1L;
    };
    const long withdrawing = at("Kt: Withdrawing name servers from systemd-resolved");
    const long initialized = at("Kt: Device state changed to Initialized");
    const long kept = at("Kt: systemd-resolved kept vyn0's name servers");
    ASSERT_GE(withdrawing, 0);
    ASSERT_GE(initialized, 0);
    // Initialized falls between the start of the withdrawal and its outcome, so the card's set-up
    // was not held up by the unanswered call.
    EXPECT_LT(withdrawing, initialized);
    EXPECT_LT(initialized, kept);
}
