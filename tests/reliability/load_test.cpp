// SPDX-License-Identifier: GPL-2.0-or-later
// Connect and disconnect over and over against the simulated card: the
// process may not grow in descriptors, threads or resident memory, and the
// host's name-server file must come back byte for byte after every cycle.
//
// KITE_LOAD_CYCLES sets the number of cycles (the full test script runs
// 1000; a plain run does 20). When run as root the cycles happen in a
// private network namespace, so that nothing of them can touch the host's
// network even by mistake.
#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "connection/connection_fixture.h"
#include "kite/communicator/communicator.h"
#include "kite/device/device_types.h"
#include "kite/kite.h"
#include "reliability/resource_watch.h"
#include "support/test_seam.h"

namespace {

int CyclesToRun() {
    const char* text = std::getenv("KITE_LOAD_CYCLES");
    const int cycles = text != nullptr ? std::atoi(text) : 0;
    return cycles > 0 ? cycles : 20;
}

// Memory the allocator and the log may still settle into after the first
// cycles; a leak of even a few hundred bytes per cycle goes well past it
// over a thousand cycles.
constexpr long kRssSlackKb = 2048;

class Load : public ConnectionFixture {
  protected:
    void SetUp() override {
        if (geteuid() == 0) {
            ASSERT_EQ(unshare(CLONE_NEWNET), 0) << "a private network namespace";
        }
        ConnectionFixture::SetUp();
        // The WAN call is polled on idle turns: short turns make short cycles.
        ChangeTestTimings([](KtLibraryTimings& t) { t.communicatorIdleWaitMs = 5; });
    }
};

}  // namespace

TEST_F(Load, ConnectDisconnectCyclesLeaveNothingBehind) {
    ASSERT_TRUE(PlugInitialized());
    const std::string original = ReadHostFile("etc/resolv.conf");
    const int cycles = CyclesToRun();
    // A few cycles first, so that what is allocated once is in the baseline.
    const int warmUp = cycles < 20 ? 1 : 10;
    ResourceCounts before;
    for (int cycle = 0; cycle < cycles; ++cycle) {
        if (cycle == warmUp) before = ResourceCounts::Now();
        ASSERT_EQ(KtConnect("internet", nullptr, nullptr), 0) << "cycle " << cycle;
        ASSERT_TRUE(WaitForConnectionState(GSM::Connected)) << "cycle " << cycle;
        ASSERT_EQ(KtDisconnect(), 0) << "cycle " << cycle;
        ASSERT_EQ(ReadHostFile("etc/resolv.conf"), original) << "cycle " << cycle;
    }
    ASSERT_TRUE(WaitForCountsBack(before, 2000));
    const ResourceCounts after = ResourceCounts::Now();
    std::printf("load: %d cycles; before %s; after %s\n", cycles, before.Describe().c_str(),
                after.Describe().c_str());
    EXPECT_LE(after.threads, before.threads);
    EXPECT_LE(after.descriptors, before.descriptors);
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // The sanitizers hold freed memory back on purpose; LeakSanitizer checks
    // the memory there instead.
#else
    EXPECT_LE(after.rssKb, before.rssKb + kRssSlackKb);
#endif
    EXPECT_FALSE(HostFileExists("etc/resolv.conf.vyn0_backup"));
}
