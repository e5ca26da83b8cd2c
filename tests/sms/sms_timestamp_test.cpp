// SPDX-License-Identifier: GPL-2.0-or-later
#include "kite/sms/sms_timestamp.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "kite/frame/result.h"
#include "kite/sms/pdu_hex.h"

namespace {

// Runs a test in UTC so time values are plain numbers.
class UtcZone {
  public:
    // The current TZ is saved so the destructor can put it back; tzset makes the C library take up
    // the new zone at once.
    UtcZone() {
        const char* tz = std::getenv("TZ");
        had_ = tz != nullptr;
        if (had_) previous_ = tz;
        setenv("TZ", "UTC", 1);
        tzset();
    }
    // An unset TZ is unset again rather than set to an empty string, which could be read as a zone
    // of its own.
    ~UtcZone() {
        if (had_) {
            setenv("TZ", previous_.c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }

  private:
    bool had_;
    std::string previous_;
};

TEST(Timestamp, OctetsBecomeText) {
    struct Row {
        const char* octets;
        const char* text;
    } rows[] = {
        {"80302141256340", "08/03/12,14:52:36+04"},
        {"8030214125630A", "08/03/12,14:52:36-20"},
        {"99309251619580", "99/03/29,15:16:59+08"},
        {"000000000000C0", "00/00/00,00:00:00+0C"},  // nibbles beyond 9 stay visible
    };
    for (const Row& row : rows) {
        // Fourteen hex digits are seven octets; the reader must be fully used after the read.
        HexReader reader(row.octets, 14);
        char text[21];
        ReadTimestamp(reader, text);
        EXPECT_STREQ(text, row.text);
        EXPECT_EQ(reader.Remaining(), 0);
    }
}

TEST(Timestamp, ShortFieldIsRefused) {
    // Twelve digits are only six octets, so the read throws a KtResult.
    HexReader reader("803021412563", 12);
    char text[21] = "untouched";
    EXPECT_THROW(ReadTimestamp(reader, text), KtResult);
}

TEST(Timestamp, TextToTime) {
    UtcZone utc;
    struct Row {
        const char* text;
        std::int32_t value;
    } rows[] = {
        {"08/03/12,14:52:36+04", 1205333556},  // the zone is not used
        {"08/03/12,14:52:36-20", 1205333556},
        {"95/01/01,00:00:00+00", 788918400},  // 90 and above: 1900s
        {"99/03/29,15:16:59+08", 922720619},
        {"37/12/31,23:59:59+00", 2145916799},  // below 90: 2000s
        {"38/01/19,03:14:08+00", -1},          // no 32-bit value
        {"", -1},
        {"08/03/12,14:52", -1},
        {"garbage", -1},
    };
    for (const Row& row : rows) EXPECT_EQ(TimestampToTime(row.text), row.value) << row.text;
    // A null text gives the same -1 as an unreadable one.
    EXPECT_EQ(TimestampToTime(nullptr), -1);
}

TEST(Timestamp, LocalTimeWithoutDaylightSaving) {
    // In Berlin, 12 March 2008 14:52:36 standard time is 13:52:36 UTC.
    const char* tz = std::getenv("TZ");
    // TZ is saved by hand here. The checks below are non-fatal EXPECTs, so the restore still runs
    // when one fails.
    const std::string previous = tz ? tz : "";
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
    // Berlin standard time is one hour ahead of UTC, so the value is 3600 seconds below the UTC
    // one.
    EXPECT_EQ(TimestampToTime("08/03/12,14:52:36+04"), 1205333556 - 3600);
    // In summer the same rule holds: daylight saving is not applied.
    EXPECT_EQ(TimestampToTime("08/07/01,12:00:00+08"), 1214913600 - 3600);
    if (tz) {
        setenv("TZ", previous.c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    tzset();
}

}  // namespace
