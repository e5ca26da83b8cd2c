// SPDX-License-Identifier: GPL-2.0-or-later
#include "store/data_usage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "store/statement.h"
#include "store/store_files.h"

namespace {

// Local midnight (or an hour) of a date, in the zone the test sets.
std::int64_t Local(int year, int month, int day, int hour = 0) {
    // Builds the broken-down time of the given date and hour. tm_isdst = -1 lets mktime decide
    // itself whether summer time applies, so a summer date gets the right offset.
    struct tm fields = {};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_isdst = -1;
    return static_cast<std::int64_t>(mktime(&fields));
}

// The periods are local days: a fixed zone with summer time.
class InBerlin : public ::testing::Test {
  protected:
    // Saves TZ, and whether it was set at all, before switching to a fixed zone. tzset makes
    // mktime and the code under test read the new zone.
    void SetUp() override {
        const char* zone = std::getenv("TZ");
        saved_ = zone != nullptr ? zone : "";
        hadZone_ = zone != nullptr;
        // A POSIX zone rule that includes summer time, so periods and days crossing a clock change
        // can be checked.
        setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
        tzset();
    }
    // An unset TZ is unset again rather than set to an empty string, because an empty TZ is not
    // the same as none.
    void TearDown() override {
        if (hadZone_) {
            setenv("TZ", saved_.c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }

  private:
    std::string saved_;
    bool hadZone_ = false;
};

// Each test gets a fresh database in its own private folder, with DataUsage over it. The members
// are declared in this order so folder exists before db and db before usage.
class Usage : public InBerlin {
  protected:
    PrivateFolder folder;
    Database db{folder.File("records.sqlite")};
    DataUsage usage{db};

    // Records one finished session of `bytes` received: it starts at `at` with counters at zero,
    // takes one sample a minute later and ends then. Roaming sessions use network "26201", home
    // ones "99999".
    void Session(std::int64_t at, bool roaming, std::uint64_t bytes) {
        SessionMeter meter(db, roaming ? "26201" : "99999", roaming, at, 0, 0);
        meter.Sample(at + 60, bytes, 0);
        meter.End(at + 60);
    }
};

}  // namespace

// Each case checks the period that holds `at` for a billing day. When the day is past the month's
// end, the period starts on that month's last day: billing day 31 at 2026-04-30 08:00 gives April
// 30 to May 31.
TEST_F(InBerlin, PeriodsStartOnTheBillingDayOrTheMonthsLastDay) {
    struct Case {
        const char* what;
        std::int64_t at;
        int billingDay;
        std::int64_t start, end;
    } cases[] = {
        {"mid-period", Local(2026, 1, 20, 12), 15, Local(2026, 1, 15), Local(2026, 2, 15)},
        {"before the day", Local(2026, 1, 10), 15, Local(2025, 12, 15), Local(2026, 1, 15)},
        {"on the day at midnight", Local(2026, 1, 15), 15, Local(2026, 1, 15), Local(2026, 2, 15)},
        {"day 31 in a 30-day month", Local(2026, 4, 30, 8), 31, Local(2026, 4, 30),
         Local(2026, 5, 31)},
        {"day 31 before April's last", Local(2026, 4, 29), 31, Local(2026, 3, 31),
         Local(2026, 4, 30)},
        {"day 31 in February", Local(2026, 3, 1), 31, Local(2026, 2, 28), Local(2026, 3, 31)},
        {"day 30 in a leap February", Local(2028, 2, 29, 5), 30, Local(2028, 2, 29),
         Local(2028, 3, 30)},
        {"over the year's end", Local(2026, 12, 31), 1, Local(2026, 12, 1), Local(2027, 1, 1)},
        {"over summer time", Local(2026, 3, 29, 12), 28, Local(2026, 3, 28), Local(2026, 4, 28)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const BillingPeriod period = PeriodHolding(c.at, c.billingDay);
        EXPECT_EQ(period.start, c.start);
        EXPECT_EQ(period.end, c.end);
    }
    // From May 2 with day 31, the holding period is April 30 to May 31, so the one before is March
    // 31 to April 30.
    const BillingPeriod before = PeriodBefore(PeriodHolding(Local(2026, 5, 2), 31), 31);
    EXPECT_EQ(before.start, Local(2026, 3, 31));
    EXPECT_EQ(before.end, Local(2026, 4, 30));
}

// Units step by 1000, not 1024: 12000 is "12 kB". 830400000 shows as "830 MB" with no fraction,
// while 1200000000 keeps one decimal as "1.2 GB" and 5000000000 shows none.
TEST(UsageTexts, Volumes) {
    EXPECT_EQ(VolumeText(0), "0 B");
    EXPECT_EQ(VolumeText(999), "999 B");
    EXPECT_EQ(VolumeText(12000), "12 kB");
    EXPECT_EQ(VolumeText(1200000000), "1.2 GB");
    EXPECT_EQ(VolumeText(5000000000), "5 GB");
    EXPECT_EQ(VolumeText(830400000), "830 MB");
}

// The meter starts from counters 5000 received and 100 sent and adds each rise. At t+5 it has 3000
// and does not commit. At t+10 it has 4000, ten seconds in, so it commits and returns true. At
// t+12 the counter 700 is below 9000, so the counters are taken as restarted and the whole 700 is
// added: 4700, with sent 300 + 50.
TEST_F(Usage, SessionsSurviveACounterRestartAndCommitEveryTenSeconds) {
    const std::int64_t t = Local(2026, 1, 20, 9);
    SessionMeter meter(db, "99999", false, t, 5000, 100);
    EXPECT_FALSE(meter.Sample(t + 5, 8000, 300));
    EXPECT_TRUE(meter.Sample(t + 10, 9000, 400));
    // The interface was made anew: its counters start again.
    EXPECT_FALSE(meter.Sample(t + 12, 700, 50));
    EXPECT_EQ(meter.Received(), 4000u + 700u);
    EXPECT_EQ(meter.Sent(), 300u + 50u);
    // What a crash now would leave: the commit of t + 10.
    {
        // A second connection sees only committed data: the t+10 totals, with ended_at still NULL.
        Database reader(folder.File("records.sqlite"));
        Statement row(reader, "SELECT received, sent, ended_at IS NULL FROM sessions");
        ASSERT_TRUE(row.Step());
        EXPECT_EQ(row.Int(0), 4000);
        EXPECT_EQ(row.Int(1), 300);
        EXPECT_EQ(row.Int(2), 1);
    }
    // End writes the final totals and the end time t+13.
    meter.End(t + 13);
    Statement row(db, "SELECT received, sent, ended_at, network, roaming FROM sessions");
    ASSERT_TRUE(row.Step());
    EXPECT_EQ(row.Int(0), 4700);
    EXPECT_EQ(row.Int(2), t + 13);
    EXPECT_EQ(row.Text(3), "99999");
}

TEST_F(Usage, PeriodsAndDaysWithRoamingApart) {
    // Billing day 15 and a plan of 5 GB, as PeriodLine's text below shows.
    usage.Save({15, 5000000000, 80, false});
    // 23:00 on January 14 falls before the 15th, so this session lands in the period before
    // (periods[1]).
    Session(Local(2026, 1, 14, 23), false, 100);  // the period before
    Session(Local(2026, 1, 15, 8), false, 1000000000);
    Session(Local(2026, 1, 15, 20), true, 20000000);  // roaming
    Session(Local(2026, 1, 17, 8), false, 200000000);
    const std::int64_t now = Local(2026, 1, 20);
    // Periods lists the newest first and returns the count asked for even when the oldest period
    // is empty: periods[2] holds 0.
    const std::vector<PeriodUse> periods = usage.Periods(now, 3);
    ASSERT_EQ(periods.size(), 3u);
    // Home bytes are 1000000000 + 200000000; the 20000000 roaming bytes are counted apart.
    EXPECT_EQ(periods[0].homeBytes, 1200000000u);
    EXPECT_EQ(periods[0].roamingBytes, 20000000u);
    EXPECT_EQ(periods[1].homeBytes, 100u);
    EXPECT_EQ(periods[2].homeBytes, 0u);
    // Days lists only the local dates that had sessions. The two sessions on the 15th share one
    // row, split into home and roaming.
    const std::vector<DayUse> days = usage.Days(periods[0].period);
    ASSERT_EQ(days.size(), 2u);
    EXPECT_EQ(days[0].day, "2026-01-15");
    EXPECT_EQ(days[0].homeBytes, 1000000000u);
    EXPECT_EQ(days[0].roamingBytes, 20000000u);
    EXPECT_EQ(days[1].day, "2026-01-17");
    EXPECT_EQ(usage.PeriodLine(now), "Used this period: 1.2 GB of 5 GB, resets on 15 February");
    EXPECT_EQ(usage.RoamingLine(now), "Roaming this period: 20 MB");
}

TEST_F(Usage, WarnsOncePerPeriodAndTheCapHoldsUntilAllowedOrTheNextPeriod) {
    // A plan of 1000 bytes with billing day 1. 700 bytes give no warning, 800 bring the warning
    // and 1000 bring the cap.
    usage.Save({1, 1000, 80, true});
    const std::int64_t jan = Local(2026, 1, 10);
    Session(jan, false, 700);
    EXPECT_FALSE(usage.Judge(jan + 100).warn);
    Session(jan + 200, true, 5000);  // roaming does not use the plan
    EXPECT_FALSE(usage.Judge(jan + 300).warn);
    Session(jan + 400, false, 100);
    UsageVerdict verdict = usage.Judge(jan + 500);
    EXPECT_TRUE(verdict.warn);
    EXPECT_FALSE(verdict.capped);
    // Warned marks the warning as given for this period, so Judge stops reporting warn.
    usage.Warned(jan + 500);
    EXPECT_FALSE(usage.Judge(jan + 600).warn);  // once
    Session(jan + 700, false, 200);
    EXPECT_TRUE(usage.Judge(jan + 800).capped);
    // Allow lifts the cap for the rest of the current period.
    usage.Allow(jan + 800);
    EXPECT_FALSE(usage.Judge(jan + 900).capped);
    // The next period starts afresh: no warning, no cap, nothing allowed.
    const std::int64_t feb = Local(2026, 2, 3);
    // February 3 opens a new period for billing day 1. 1000 bytes both warn and cap again, because
    // January's markers do not carry over.
    Session(feb, false, 1000);
    verdict = usage.Judge(feb + 100);
    EXPECT_TRUE(verdict.warn);
    EXPECT_TRUE(verdict.capped);
    // Without a cap, only the warning.
    usage.Save({1, 1000, 80, false});
    EXPECT_FALSE(usage.Judge(feb + 100).capped);
    // The markers survive a change of settings.
    usage.Warned(feb + 100);
    // Saving changed settings in the same period keeps the Warned marker, so no new warning comes.
    usage.Save({1, 1000, 90, false});
    EXPECT_FALSE(usage.Judge(feb + 100).warn);
}
