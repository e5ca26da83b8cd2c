// SPDX-License-Identifier: GPL-2.0-or-later
#include "store/data_usage.h"

#include <ctime>

#include "store/statement.h"

namespace {

// Sums the bytes of sessions that started in [start, end), one row per roaming value. A session is
// therefore counted wholly in the period it started in, even when it runs past the end.
constexpr char kSumBetween[] =
    "SELECT roaming, total(received + sent) FROM sessions WHERE started_at >= ? AND started_at < ?"
    " GROUP BY roaming";

// Bytes the counter moved since the last sample; a counter that went back
// started again from 0.
std::uint64_t Moved(std::uint64_t last, std::uint64_t now) {
    // For example, last 1,000 and now 1,500 give 500; now 200 after the counter began again gives
    // 200.
    return now >= last ? now - last : now;
}

}  // namespace

// Without row id 1 the defaults of UsageSettings come back: billing day 1, no volume, 80 percent
// and no hard cap.
UsageSettings DataUsage::Settings() {
    UsageSettings settings;
    Statement row(db_,
                  "SELECT billing_day, volume, warning_percent, hard_cap FROM usage_settings"
                  " WHERE id = 1");
    if (row.Step()) {
        settings.billingDay = static_cast<int>(row.Int(0));
        settings.volumeBytes = static_cast<std::uint64_t>(row.Int(1));
        settings.warningPercent = static_cast<int>(row.Int(2));
        settings.hardCap = row.Int(3) != 0;
    }
    return settings;
}

void DataUsage::Save(const UsageSettings& settings) {
    WriteTransaction transaction(db_);
    // The upsert keeps id 1 the only settings row. The UPDATE branch reuses the numbered
    // parameters of the VALUES list.
    Statement save(db_,
                   "INSERT INTO usage_settings(id, billing_day, volume, warning_percent, hard_cap)"
                   " VALUES (1, ?1, ?2, ?3, ?4) ON CONFLICT(id) DO UPDATE SET billing_day = ?1,"
                   " volume = ?2, warning_percent = ?3, hard_cap = ?4");
    save.Bind(1, settings.billingDay)
        .Bind(2, static_cast<std::int64_t>(settings.volumeBytes))
        .Bind(3, settings.warningPercent)
        .Bind(4, settings.hardCap ? 1 : 0)
        .Run();
    transaction.Commit();
}

PeriodUse DataUsage::Use(const BillingPeriod& period) {
    PeriodUse use;
    use.period = period;
    Statement sum(db_, kSumBetween);
    sum.Bind(1, period.start).Bind(2, period.end);
    // At most two rows come back, one with roaming 0 and one with roaming 1. A period without
    // sessions yields none, and both sums stay 0.
    while (sum.Step()) {
        const auto bytes = static_cast<std::uint64_t>(sum.Int(1));
        (sum.Int(0) != 0 ? use.roamingBytes : use.homeBytes) = bytes;
    }
    return use;
}

// The billing day is read once, so every period shares it. Periods are walked backwards from the
// one holding now, and a count of 0 or below gives an empty list.
std::vector<PeriodUse> DataUsage::Periods(std::int64_t now, int count) {
    const int billingDay = Settings().billingDay;
    std::vector<PeriodUse> periods;
    BillingPeriod period = PeriodHolding(now, billingDay);
    for (int i = 0; i < count; ++i) {
        periods.push_back(Use(period));
        period = PeriodBefore(period, billingDay);
    }
    return periods;
}

std::vector<DayUse> DataUsage::Days(const BillingPeriod& period) {
    Statement days(db_,
                   "SELECT date(started_at, 'unixepoch', 'localtime') AS day, roaming,"
                   " total(received + sent) FROM sessions WHERE started_at >= ? AND started_at < ?"
                   " GROUP BY day, roaming ORDER BY day");
    days.Bind(1, period.start).Bind(2, period.end);
    std::vector<DayUse> out;
    // Rows come ordered by day, so the home row and the roaming row of one day are adjacent and
    // fill the same DayUse. A new entry starts only when the day changes; rows (d1,0), (d1,1),
    // (d2,0) give two entries.
    while (days.Step()) {
        const std::string day = days.Text(0);
        if (out.empty() || out.back().day != day) out.push_back({day, 0, 0});
        const auto bytes = static_cast<std::uint64_t>(days.Int(2));
        (days.Int(1) != 0 ? out.back().roamingBytes : out.back().homeBytes) = bytes;
    }
    return out;
}

std::int64_t DataUsage::Marker(const char* column) {
    Statement row(db_,
                  (std::string("SELECT ") + column + " FROM usage_settings WHERE id = 1").c_str());
    // Gives 0 when there is no settings row.
    return row.Step() ? row.Int(0) : 0;
}

void DataUsage::SetMarker(const char* column, std::int64_t value) {
    // The UPDATE below changes nothing without row 1, so the current settings are saved first,
    // which creates the row with defaults when it is missing. That save commits in its own
    // transaction before the marker's.
    Save(Settings());  // the row exists
    WriteTransaction transaction(db_);
    Statement mark(
        db_, (std::string("UPDATE usage_settings SET ") + column + " = ? WHERE id = 1").c_str());
    mark.Bind(1, value).Run();
    transaction.Commit();
}

UsageVerdict DataUsage::Judge(std::int64_t now) {
    const UsageSettings settings = Settings();
    UsageVerdict verdict;
    // With no volume there is neither a warning nor a cap.
    if (settings.volumeBytes == 0) return verdict;
    const BillingPeriod period = PeriodHolding(now, settings.billingDay);
    // Only home bytes count toward the plan; roaming is not part of the volume.
    const std::uint64_t used = Use(period).homeBytes;
    // The warning share is computed on the hundreds and the remainder apart, so volume times
    // percent is never formed whole and cannot overflow. For example, 5,000,000,050 bytes at 80
    // give 50,000,000 × 80 + 50 × 80 / 100 = 4,000,000,040.
    const std::uint64_t warnAt = settings.volumeBytes / 100 * settings.warningPercent +
                                 settings.volumeBytes % 100 * settings.warningPercent / 100;
    // Warned and Allow store the period start in these markers. The warning and the cap thus hold
    // once per period and return when a new period starts.
    verdict.warn = used >= warnAt && Marker("warned_period") != period.start;
    verdict.capped = settings.hardCap && used >= settings.volumeBytes &&
                     Marker("allowed_period") != period.start;
    return verdict;
}

void DataUsage::Warned(std::int64_t now) {
    SetMarker("warned_period", PeriodHolding(now, Settings().billingDay).start);
}

void DataUsage::Allow(std::int64_t now) {
    SetMarker("allowed_period", PeriodHolding(now, Settings().billingDay).start);
}

std::string DataUsage::PeriodLine(std::int64_t now) {
    const UsageSettings settings = Settings();
    const PeriodUse use = Use(PeriodHolding(now, settings.billingDay));
    std::string line = "Used this period: " + VolumeText(use.homeBytes);
    // The " of …" part appears only when a volume is set.
    if (settings.volumeBytes != 0) line += " of " + VolumeText(settings.volumeBytes);
    // The reset date is the period's end, the first moment of the next period.
    return line + ", resets on " + DayText(use.period.end);
}

std::string DataUsage::RoamingLine(std::int64_t now) {
    const PeriodUse use = Use(PeriodHolding(now, Settings().billingDay));
    return "Roaming this period: " + VolumeText(use.roamingBytes);
}

SessionMeter::SessionMeter(Database& db, const std::string& network, bool roaming, std::int64_t now,
                           std::uint64_t received, std::uint64_t sent)
    : db_(db), lastCommit_(now), lastReceived_(received), lastSent_(sent) {
    WriteTransaction transaction(db_);
    Statement start(db_,
                    "INSERT INTO sessions(started_at, network, roaming, received, sent)"
                    " VALUES (?, ?, ?, 0, 0)");
    start.Bind(1, now).Bind(2, network).Bind(3, roaming ? 1 : 0).Run();
    // Read inside the transaction right after the insert on this connection, so it is this row's
    // id.
    id_ = sqlite3_last_insert_rowid(db_.Handle());
    transaction.Commit();
}

bool SessionMeter::Sample(std::int64_t now, std::uint64_t received, std::uint64_t sent) {
    // Bytes are summed on every sample, before the time check, so a sample that is not committed
    // is still in the next commit.
    received_ += Moved(lastReceived_, received);
    sent_ += Moved(lastSent_, sent);
    lastReceived_ = received;
    lastSent_ = sent;
    // For example, with the last commit at 100, a sample at 109 only adds bytes, and one at 110
    // commits.
    if (now - lastCommit_ < kCommitSeconds) return false;
    Commit(now, false);
    return true;
}

void SessionMeter::End(std::int64_t now) {
    // Commits however little time has passed and sets ended_at.
    Commit(now, true);
}

void SessionMeter::Commit(std::int64_t now, bool ended) {
    WriteTransaction transaction(db_);
    Statement update(db_,
                     "UPDATE sessions SET received = ?, sent = ?,"
                     " ended_at = CASE WHEN ? THEN ? ELSE ended_at END WHERE id = ?");
    update.Bind(1, static_cast<std::int64_t>(received_))
        .Bind(2, static_cast<std::int64_t>(sent_))
        .Bind(3, ended ? 1 : 0)
        .Bind(4, now)
        .Bind(5, id_)
        .Run();
    transaction.Commit();
    // Updated only after the commit succeeded; if it throws, the next Sample tries again.
    lastCommit_ = now;
}
