// SPDX-License-Identifier: GPL-2.0-or-later
// The data plan's use: each connection is a session (start, end, network
// code, roaming or not, bytes received and sent), summed per billing period
// and per day; the plan's settings; and what follows from them: a warning
// once per period at the warning share, and with a hard cap a stop at the
// volume until the next period or until the user allows more. Roaming is
// counted apart and does not use the plan's volume.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "store/billing_period.h"
#include "store/database.h"

struct UsageSettings {
    int billingDay = 1;             // 1..31
    std::uint64_t volumeBytes = 0;  // the plan's volume; 0 when none
    int warningPercent = 80;
    bool hardCap = false;
};

struct PeriodUse {
    BillingPeriod period;
    std::uint64_t homeBytes = 0;
    std::uint64_t roamingBytes = 0;
};

struct DayUse {
    std::string day;  // "2026-01-15", local
    std::uint64_t homeBytes = 0;
    std::uint64_t roamingBytes = 0;
};

// What the plan asks for now.
struct UsageVerdict {
    bool warn = false;    // the warning share is reached and not yet told this period
    bool capped = false;  // the hard cap is reached and the user has not allowed more
};

class DataUsage {
  public:
    explicit DataUsage(Database& db) : db_(db) {}

    UsageSettings Settings();
    void Save(const UsageSettings& settings);

    PeriodUse Use(const BillingPeriod& period);
    // This period and `count` - 1 before it, newest first.
    std::vector<PeriodUse> Periods(std::int64_t now, int count);
    std::vector<DayUse> Days(const BillingPeriod& period);

    UsageVerdict Judge(std::int64_t now);
    // The warning of the period holding now was shown.
    void Warned(std::int64_t now);
    // More is allowed until the period holding now ends.
    void Allow(std::int64_t now);

    // "Used this period: 1.2 GB of 5 GB, resets on 15 January"
    std::string PeriodLine(std::int64_t now);
    // "Roaming this period: 20 MB"
    std::string RoamingLine(std::int64_t now);

  private:
    std::int64_t Marker(const char* column);
    void SetMarker(const char* column, std::int64_t value);

    Database& db_;
};

// One connection's session, fed with the interface's counters. Counters
// that go backwards (the interface was made anew) count again from 0. The
// row is committed at the start, at most every kCommitSeconds while
// connected, and at the end; a crash loses at most the last stretch.
class SessionMeter {
  public:
    static constexpr int kCommitSeconds = 10;

    SessionMeter(Database& db, const std::string& network, bool roaming, std::int64_t now,
                 std::uint64_t received, std::uint64_t sent);
    // A sample of the counters; true when it was committed.
    bool Sample(std::int64_t now, std::uint64_t received, std::uint64_t sent);
    void End(std::int64_t now);

    std::uint64_t Received() const { return received_; }
    std::uint64_t Sent() const { return sent_; }

  private:
    void Commit(std::int64_t now, bool ended);

    Database& db_;
    std::int64_t id_ = 0;
    std::int64_t lastCommit_ = 0;
    std::uint64_t lastReceived_, lastSent_;
    std::uint64_t received_ = 0, sent_ = 0;
};
