// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/kitectl/plan_session.h"

#include <ctime>

#include "kite/frame/platform_root.h"
#include "kite/kite.h"
#include "profile/interface_counters.h"

std::string PlanCapRefusal() {
    try {
        Database db(DefaultDatabasePath());
        DataUsage usage(db);
        const std::int64_t now = std::time(nullptr);
        if (!usage.Judge(now).capped) return "";
        const UsageSettings settings = usage.Settings();
        return "the plan's cap of " + VolumeText(settings.volumeBytes) +
               " is reached this period; 'kitectl usage allow' allows more until " +
               DayText(PeriodHolding(now, settings.billingDay).end);
    } catch (const StoreError&) {
        // Any StoreError on the way, opening the database included, leaves the connection allowed.
        return "";  // no figures, no cap
    }
}

void PlanSession::Start(Output& out, bool roaming) {
    char code[16] = {};
    // A negative result leaves the operator code empty instead of whatever the buffer holds.
    if (KtGetOperatorCode(code, sizeof code) < 0) code[0] = '\0';
    // The counters read here are the session's starting figures, given to the meter with the start
    // time.
    const InterfaceCounters counters = ReadInterface(kKtInterfaceName);
    try {
        db_ = std::make_unique<Database>(DefaultDatabasePath());
        meter_ = std::make_unique<SessionMeter>(*db_, code, roaming, std::time(nullptr),
                                                counters.receivedBytes, counters.sentBytes);
        lastSample_ = std::chrono::steady_clock::now();
    } catch (const StoreError& error) {
        // After a failure meter_ is null, so Tick and Stop do nothing more for this connection.
        Drop(out, error);
    }
}

bool PlanSession::Tick(Output& out) {
    const auto now = std::chrono::steady_clock::now();
    // The steady clock paces the samples, so a change of the wall clock neither stops nor hurries
    // them; the times stored still come from time().
    if (!meter_ || now - lastSample_ < std::chrono::seconds(1)) return false;
    lastSample_ = now;
    const InterfaceCounters counters = ReadInterface(kKtInterfaceName);
    // Without interface statistics no sample is taken and the cap is not judged.
    if (!counters.haveStatistics) return false;
    const std::int64_t time = std::time(nullptr);
    try {
        // A sample that commits nothing leaves the cap unjudged until a later tick.
        if (!meter_->Sample(time, counters.receivedBytes, counters.sentBytes)) return false;
        // Judged after each commit, so the figures judged are on the disk.
        return DataUsage(*db_).Judge(time).capped;
    } catch (const StoreError& error) {
        Drop(out, error);
        return false;
    }
}

void PlanSession::Stop(Output& out) {
    if (!meter_) return;
    const InterfaceCounters counters = ReadInterface(kKtInterfaceName);
    const std::int64_t time = std::time(nullptr);
    try {
        // A last sample is taken only when the interface still has statistics; the session is
        // ended either way.
        if (counters.haveStatistics)
            meter_->Sample(time, counters.receivedBytes, counters.sentBytes);
        meter_->End(time);
    } catch (const StoreError& error) {
        Drop(out, error);
    }
    // Both are released even after a failure; meter_, built on *db_, goes before it.
    meter_.reset();
    db_.reset();
}

void PlanSession::Drop(Output& out, const StoreError& error) {
    out.Note(std::string("The data use of this connection is not counted: ") + error.what());
    // Same order as in Stop: the meter before the database it was built on.
    meter_.reset();
    db_.reset();
}
