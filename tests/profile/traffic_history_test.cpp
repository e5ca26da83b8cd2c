// SPDX-License-Identifier: GPL-2.0-or-later
#include "profile/traffic_history.h"

#include <gtest/gtest.h>

#include "profile/interface_counters.h"

TEST(TrafficHistory, CountsSinceStartAndRates) {
    TrafficHistory h;
    // The first sample only sets the baseline, so the totals are zero and there is no rate until a
    // second sample arrives.
    h.Add(10.0, 1000, 500);
    EXPECT_EQ(h.ReceivedSinceStart(), 0u);
    EXPECT_TRUE(h.Rates().empty());
    h.Add(11.0, 3048, 1524);
    h.Add(13.0, 5048, 1524);
    // Received is 5048 - 1000 = 4048 and sent is 1524 - 500 = 1024.
    EXPECT_EQ(h.ReceivedSinceStart(), 4048u);
    EXPECT_EQ(h.SentSinceStart(), 1024u);
    ASSERT_EQ(h.Rates().size(), 2u);
    // The first rate is (3048 - 1000) / 1 s = 2048. The current one is (5048 - 3048) / 2 s = 1000.
    EXPECT_DOUBLE_EQ(h.Rates()[0].receivedPerSecond, 2048);
    EXPECT_DOUBLE_EQ(h.Current().receivedPerSecond, 1000);
    EXPECT_DOUBLE_EQ(h.Current().sentPerSecond, 0);
    EXPECT_DOUBLE_EQ(h.Peak(), 2048);
    // The interface was made anew: its counters restart, ours go on.
    h.Add(14.0, 100, 10);
    // The counters fell below the last sample, so that sample becomes the new baseline and nothing
    // is added. The next step adds 200 - 100 = 100.
    EXPECT_EQ(h.ReceivedSinceStart(), 4048u);
    h.Add(15.0, 200, 10);
    EXPECT_EQ(h.ReceivedSinceStart(), 4148u);
}

TEST(TrafficHistory, KeepsTwoMinutes) {
    TrafficHistory h;
    // 201 samples give 200 rates, more than are kept.
    for (int i = 0; i <= 200; ++i) h.Add(i, 10u * i, 0);
    EXPECT_EQ(h.Rates().size(), TrafficHistory::kKeptRates);
    h.Reset();
    EXPECT_TRUE(h.Rates().empty());
}

TEST(TrafficHistory, Texts) {
    EXPECT_EQ(ByteText(12), "12 B");
    EXPECT_EQ(ByteText(1536), "1.5 KiB");
    EXPECT_EQ(ByteText(3.5 * 1024 * 1024), "3.5 MiB");
    // 125 s is 2 min 5 s. A negative duration shows as zero.
    EXPECT_EQ(DurationText(125), "0:02:05");
    EXPECT_EQ(DurationText(3 * 3600 + 7), "3:00:07");
    EXPECT_EQ(DurationText(-4), "0:00:00");
}

TEST(InterfaceFigures, NameServersFromResolvConf) {
    // A tab also separates the fields and leading spaces are allowed. A bare "nameserver", comment
    // lines and other keywords are skipped.
    EXPECT_EQ(NameServersIn("# made by the library\nnameserver\t192.0.2.53\nsearch x\n"
                            "nameserver 192.0.2.54\nnameserver\n  nameserver 192.0.2.55\n"),
              (std::vector<std::string>{"192.0.2.53", "192.0.2.54", "192.0.2.55"}));
    EXPECT_TRUE(NameServersIn("").empty());
}
