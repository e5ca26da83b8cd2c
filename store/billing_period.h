// SPDX-License-Identifier: GPL-2.0-or-later
// The plan's periods: each starts at local midnight on the billing day of a
// month, or on the month's last day when the month is shorter (day 31 in
// April starts on the 30th). Pure functions of a time and the local zone.
#pragma once

#include <cstdint>
#include <string>

struct BillingPeriod {
    std::int64_t start = 0;  // inclusive
    std::int64_t end = 0;    // exclusive: the next period's start
};

// The period that holds time `at`.
BillingPeriod PeriodHolding(std::int64_t at, int billingDay);
// The period before the one that starts at `start`.
BillingPeriod PeriodBefore(const BillingPeriod& period, int billingDay);

// "1.2 GB", "5 GB", "830 MB", "12 kB", "0 B": decimal units, one decimal
// below 10 and none where it is 0.
std::string VolumeText(std::uint64_t bytes);
// "15 January" for a time, in local time.
std::string DayText(std::int64_t at);
