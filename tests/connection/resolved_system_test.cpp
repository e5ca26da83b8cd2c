// SPDX-License-Identifier: GPL-2.0-or-later
// The name servers through the real systemd-resolved, running on a private
// system bus inside private network and mount namespaces: connect,
// disconnect, a pulled card and a new start after a run that died each
// leave resolved as it was; no file of the host is touched.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "connection/private_network_fixture.h"
#include "kite/device/device_types.h"
#include "kite/kite.h"
#include "support/private_network.h"
#include "support/private_system_bus.h"

namespace {

class ResolvedSystem : public PrivateNetworkFixture {
  protected:
    // The real programs for the interface; resolved for the name servers.
    void PrepareHost() override {
        PrivateNetworkFixture::PrepareHost();
        std::string error;
        ASSERT_TRUE(bus_.Start(&error)) << error;
        ASSERT_TRUE(bus_.StartResolved(&error)) << error;
    }

    // What resolved holds for vyn0 and writes for the host.
    std::string LinkServers() const { return bus_.Resolvectl("dns vyn0"); }
    std::string LinkDomains() const { return bus_.Resolvectl("domain vyn0"); }

    void ConnectAndWait() {
        ASSERT_EQ(KtConnect("internet", nullptr, nullptr), 0);
        ASSERT_TRUE(WaitForConnectionState(GSM::Connected));
    }

    void ExpectLinkServers() {
        EXPECT_TRUE(Contains(LinkServers(), "192.0.2.53 192.0.2.54")) << LinkServers();
        EXPECT_TRUE(Contains(LinkDomains(), "~.")) << LinkDomains();
        const std::string status = bus_.Resolvectl("status vyn0");
        EXPECT_TRUE(Contains(status, "+DefaultRoute")) << status;
        EXPECT_TRUE(Contains(PrivateSystemBus::ResolvedResolvConf(), "nameserver 192.0.2.53"))
            << PrivateSystemBus::ResolvedResolvConf();
    }

    PrivateSystemBus bus_{HostPath("bus")};
};

}  // namespace

TEST_F(ResolvedSystem, ConnectAndDisconnectLeaveResolvedAsItWas) {
    if (!InsidePrivateNetwork()) return RunCurrentTestInPrivateNetwork();
    ASSERT_TRUE(PlugInitialized(WithInterface()));
    const std::string servers = LinkServers();
    const std::string domains = LinkDomains();
    const std::string hostFile = PrivateSystemBus::ResolvedResolvConf();
    for (int cycle = 0; cycle < 2; ++cycle) {
        SCOPED_TRACE("cycle " + std::to_string(cycle));
        LogCapture log;
        ConnectAndWait();
        EXPECT_TRUE(
            log.Contains("Kt: Updating name servers through systemd-resolved (in-process)"));
        ExpectLinkServers();
        // No file of the host is touched.
        EXPECT_EQ(ReadHostFile("etc/resolv.conf"), kOriginalResolvConf);
        EXPECT_FALSE(HostFileExists("etc/resolv.conf.vyn0_backup"));

        ASSERT_EQ(KtDisconnect(), 0);
        EXPECT_EQ(LinkServers(), servers);
        EXPECT_EQ(LinkDomains(), domains);
        EXPECT_EQ(PrivateSystemBus::ResolvedResolvConf(), hostFile);
    }
}

TEST_F(ResolvedSystem, PulledCardLeavesResolvedAsItWas) {
    if (!InsidePrivateNetwork()) return RunCurrentTestInPrivateNetwork();
    ASSERT_TRUE(PlugInitialized(WithInterface()));
    const std::string hostFile = PrivateSystemBus::ResolvedResolvConf();
    ConnectAndWait();
    ExpectLinkServers();
    sim.Unplug();
    ASSERT_TRUE(WaitForDeviceState(GSM::NotFound));
    EXPECT_TRUE(WaitUntil([&] { return PrivateSystemBus::ResolvedResolvConf() == hostFile; },
                          std::chrono::milliseconds(5000)))
        << PrivateSystemBus::ResolvedResolvConf();
}

// A run that died while connected left vyn0's servers in resolved; the next
// start takes them back.
TEST_F(ResolvedSystem, NextStartRevertsWhatADeadRunLeft) {
    if (!InsidePrivateNetwork()) return RunCurrentTestInPrivateNetwork();
    ASSERT_TRUE(PlugInitialized(WithInterface()));
    const std::string servers = LinkServers();
    KtUninitialize();
    ASSERT_EQ(bus_.Resolvectl("dns vyn0 192.0.2.53 192.0.2.54"), "");
    ASSERT_TRUE(Contains(LinkServers(), "192.0.2.53")) << LinkServers();
    ASSERT_EQ(KtInitialize(nullptr, &NotificationLog::OnEvent, &NotificationLog::OnError), 0);
    // Withdrawn beside the card's set-up, once the card is taken up.
    EXPECT_TRUE(WaitUntil([&] { return LinkServers() == servers; }, std::chrono::seconds(10)))
        << LinkServers();
}

// resolved gone before the connect: the regular file takes the servers.
TEST_F(ResolvedSystem, WithoutResolvedTheFileIsUsed) {
    if (!InsidePrivateNetwork()) return RunCurrentTestInPrivateNetwork();
    bus_.StopResolved();
    ASSERT_TRUE(PlugInitialized(WithInterface()));
    ConnectAndWait();
    EXPECT_EQ(ReadHostFile("etc/resolv.conf"), "nameserver\t192.0.2.53\nnameserver\t192.0.2.54\n");
    ASSERT_EQ(KtDisconnect(), 0);
    EXPECT_EQ(ReadHostFile("etc/resolv.conf"), kOriginalResolvConf);
}
