// SPDX-License-Identifier: GPL-2.0-or-later
// usage: the plan's settings, this period's figures (roaming apart), the
// days and the periods before, and allowing more than the cap, all through
// the user's database; none of it asks the card.
#include <gtest/gtest.h>

#include <ctime>

#include "kitectl/kitectl_fixture.h"
#include "store/data_usage.h"

namespace {

class KitectlDataUse : public KitectlTest {
  protected:
    std::string DatabasePath() const {
        return HostPath("data/wayfarerlink-connect/records.sqlite");
    }
    void Session(std::int64_t at, bool roaming, std::uint64_t bytes) {
        Database db(DatabasePath());
        SessionMeter meter(db, "99999", roaming, at, 0, 0);
        meter.Sample(at + 1, bytes, 0);
        meter.End(at + 1);
    }
};

}  // namespace

TEST_F(KitectlDataUse, SettingsFiguresAndAllowingMore) {
    ASSERT_EQ(Run({"usage", "set", "--volume", "1MB", "--cap", "on"}).status, 0);
    const std::int64_t now = std::time(nullptr);
    Session(now - 5, false, 1200000);
    Session(now - 4, true, 20000);
    const KitectlResult shown = Run({"usage"});
    ASSERT_EQ(shown.status, 0) << shown.err;
    EXPECT_EQ(shown.out.rfind("Used this period: 1.2 MB of 1 MB, resets on ", 0), 0u) << shown.out;
    EXPECT_TRUE(Contains(shown.out, "Roaming this period: 20 kB\n")) << shown.out;
    EXPECT_TRUE(Contains(shown.out, "Held at the cap:     yes")) << shown.out;
    const KitectlResult json = Run({"--json", "usage"});
    EXPECT_TRUE(
        Contains(json.out, "\"home_bytes\":1200000,\"used\":\"1.2 MB\",\"roaming_bytes\":20000"))
        << json.out;
    EXPECT_TRUE(Contains(json.out, "\"capped\":true")) << json.out;

    ASSERT_EQ(Run({"usage", "allow"}).status, 0);
    EXPECT_TRUE(Contains(Run({"--json", "usage"}).out, "\"capped\":false"));

    const KitectlResult wrong = Run({"usage", "set", "--billing-day", "32"});
    EXPECT_EQ(wrong.status, 2);
    EXPECT_TRUE(Contains(wrong.err, "--billing-day takes a day of the month")) << wrong.err;
    // Nothing of it needed the card.
    EXPECT_EQ(sim.TranscriptSize(), 0u);
}

// At the cap a connection is not even started: the card is asked for no
// packet data context.
TEST_F(KitectlDataUse, ConnectIsRefusedWhileTheCapHolds) {
    ASSERT_EQ(Run({"usage", "set", "--volume", "1MB", "--cap", "on"}).status, 0);
    Session(std::time(nullptr) - 5, false, 2000000);
    const KitectlResult refused = Run({"connect", "--apn", "internet"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_TRUE(Contains(refused.err,
                         "the plan's cap of 1 MB is reached this period; 'kitectl usage allow' "
                         "allows more until "))
        << refused.err;
    EXPECT_EQ(sim.CountCommands("AT+CGDCONT=*"), 0);
    EXPECT_EQ(sim.CountCommands("ATD*"), 0);
}
