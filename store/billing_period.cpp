// SPDX-License-Identifier: GPL-2.0-or-later
#include "store/billing_period.h"

#include <cstdio>
#include <ctime>

namespace {

int DaysIn(int year, int month) {  // month 0..11
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Gregorian rule: 2024 and 2000 are leap years, 1900 is not.
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 1 && leap ? 29 : kDays[month];
}

// Local midnight of the billing day in a month (months past 11 or below 0
// roll into the next or previous years).
std::int64_t StartIn(int year, int month, int billingDay) {
    // Normalizes the month. 12 becomes January of year + 1, and -1 gives (-1 - 11) / 12 = -1 year
    // with month 11, i.e. December before.
    year += month >= 0 ? month / 12 : (month - 11) / 12;
    month = ((month % 12) + 12) % 12;
    struct tm fields = {};
    fields.tm_year = year - 1900;
    fields.tm_mon = month;
    // Clamps to the month's length: day 31 in a 30-day month gives the 30th, and in a leap
    // February the 29th.
    fields.tm_mday = billingDay < DaysIn(year, month) ? billingDay : DaysIn(year, month);
    // tm_isdst -1 lets mktime decide daylight saving, so the result is local midnight on either
    // side of a change.
    fields.tm_isdst = -1;
    return static_cast<std::int64_t>(mktime(&fields));
}

}  // namespace

BillingPeriod PeriodHolding(std::int64_t at, int billingDay) {
    // Days below 1 become 1. Days past the month's end are clamped in StartIn.
    if (billingDay < 1) billingDay = 1;
    const std::time_t time = static_cast<std::time_t>(at);
    struct tm local;
    localtime_r(&time, &local);
    const int year = local.tm_year + 1900;
    int month = local.tm_mon;
    // Example with billing day 15 on 10 March: this is before the 15 March start, so the month
    // becomes February and the period runs 15 Feb to 15 Mar. In January, month -1 rolls back a
    // year in StartIn.
    if (at < StartIn(year, month, billingDay)) --month;
    return {StartIn(year, month, billingDay), StartIn(year, month + 1, billingDay)};
}

BillingPeriod PeriodBefore(const BillingPeriod& period, int billingDay) {
    // One second before the start lies in the previous period.
    return PeriodHolding(period.start - 1, billingDay);
}

std::string VolumeText(std::uint64_t bytes) {
    static const char* const kUnits[] = {"B", "kB", "MB", "GB", "TB"};
    double value = static_cast<double>(bytes);
    int unit = 0;
    while (value >= 1000 && unit < 4) {
        value /= 1000;
        ++unit;
    }
    char text[32];
    // Rounds to tenths. 1234567 B is 1.234567 MB, giving 12.35, then 12, then 1.2: "1.2 MB". 9960
    // B rounds to 10.0 kB and prints "10 kB".
    const double tenths = static_cast<double>(static_cast<long long>(value * 10 + 0.5)) / 10;
    if (unit == 0 || tenths >= 10 ||
        tenths == static_cast<double>(static_cast<long long>(tenths))) {
        // Plain bytes print as whole numbers. Tenths of 10 or more, or whole values like 5.0,
        // print without a decimal.
        std::snprintf(text, sizeof text, "%.0f %s", unit == 0 ? value : tenths, kUnits[unit]);
    } else {
        std::snprintf(text, sizeof text, "%.1f %s", tenths, kUnits[unit]);
    }
    return text;
}

std::string DayText(std::int64_t at) {
    static const char* const kMonths[] = {"January",   "February", "March",    "April",
                                          "May",       "June",     "July",     "August",
                                          "September", "October",  "November", "December"};
    const std::time_t time = static_cast<std::time_t>(at);
    struct tm local;
    localtime_r(&time, &local);
    // Day of the month without a leading zero, followed by the English month name.
    return std::to_string(local.tm_mday) + " " + kMonths[local.tm_mon];
}
