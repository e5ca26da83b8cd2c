// SPDX-License-Identifier: GPL-2.0-or-later
// usage: the data plan's use per period and per day, its settings, and
// allowing more than the cap until the period ends.
#include <cstdlib>
#include <ctime>

#include "store/data_usage.h"
#include "tools/kitectl/command_support.h"
#include "tools/kitectl/commands.h"
#include "tools/kitectl/exit_status.h"

namespace {

// Passed to DataUsage::Periods as the count; the first period returned is treated as the current
// one, so at most 11 others land in "previous".
constexpr int kPeriodsShown = 12;

// "5GB", "500MB", "0" (none).
bool ParseVolume(const std::string& text, std::uint64_t* bytes) {
    // strtoull reads the leading digits and leaves end on the unit. The '-' test is needed because
    // strtoull would accept a minus sign and wrap the number. For "5GB", number is 5 and unit is
    // "GB", which gives 5,000,000,000 bytes.
    char* end = nullptr;
    const unsigned long long number = std::strtoull(text.c_str(), &end, 10);
    if (end == text.c_str() || text[0] == '-') return false;
    // The unit is everything after the digits and must match exactly: "5gb", "5 GB" and a bare "5"
    // all fail. Units are decimal (1 MB = 1,000,000 bytes), and only a bare "0" may omit the unit.
    const std::string unit = end;
    if (unit == "GB") {
        *bytes = number * 1000000000ULL;
    } else if (unit == "MB") {
        *bytes = number * 1000000ULL;
    } else if (unit.empty() && number == 0) {
        *bytes = 0;
    } else {
        return false;
    }
    return true;
}

// The whole text must be a number in [low, high]: "31" passes for 1..31, "32" and "7x" fail. Empty
// text is rejected explicitly because strtol would leave end on its terminating '\0'. value is
// written only on success, so a failed parse leaves the caller's field unchanged.
bool ParseWhole(const std::string& text, int low, int high, int* value) {
    char* end = nullptr;
    const long number = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || number < low || number > high) return false;
    *value = static_cast<int>(number);
    return true;
}

// The JSON fields with an empty label carry raw byte counts as integers beside the labelled,
// formatted volume text.
Value Bytes(std::uint64_t bytes) {
    return Value::Int(static_cast<long long>(bytes));
}

// period.end is used as exclusive: "to" formats end - 1, the last moment inside the period, so the
// shown range ends on the period's last day.
Value PeriodFields(const PeriodUse& use) {
    return Value::Object()
        .Add("start", "", Value::Int(use.period.start))
        .Add("end", "", Value::Int(use.period.end))
        .Add("from", "From", Value::Str(DayText(use.period.start)))
        .Add("to", "To", Value::Str(DayText(use.period.end - 1)))
        .Add("home_bytes", "", Bytes(use.homeBytes))
        .Add("used", "Used", Value::Str(VolumeText(use.homeBytes)))
        .Add("roaming_bytes", "", Bytes(use.roamingBytes))
        .Add("roaming", "Roaming", Value::Str(VolumeText(use.roamingBytes)));
}

}  // namespace

// Parses each given option into scratch variables that are then thrown away. It only judges, so
// RunUsageSet can ignore its own parse results. Giving no option at all is accepted.
KITECTL_CHECK(CheckUsageSet) {
    std::uint64_t bytes = 0;
    int number = 0;
    if (args.Has("--billing-day") && !ParseWhole(args.Get("--billing-day"), 1, 31, &number)) {
        *error = "--billing-day takes a day of the month, 1 to 31";
        return false;
    }
    if (args.Has("--volume") && !ParseVolume(args.Get("--volume"), &bytes)) {
        *error = "--volume takes a size such as 500MB or 5GB, or 0 for none";
        return false;
    }
    if (args.Has("--warning") && !ParseWhole(args.Get("--warning"), 1, 100, &number)) {
        *error = "--warning takes a share in per cent, 1 to 100";
        return false;
    }
    // Only the exact lowercase words "on" and "off" are accepted.
    if (args.Has("--cap") && args.Get("--cap") != "on" && args.Get("--cap") != "off") {
        *error = "--cap takes on or off";
        return false;
    }
    return true;
}

// Reads the settings, the periods and the current period's days from the user's database only,
// with no card involved. It writes the period and roaming lines as text, then one object holding
// the current period, the plan, the days and the earlier periods.
KITECTL_COMMAND(RunUsage) {
    const std::int64_t now = std::time(nullptr);
    try {
        Database db(DefaultDatabasePath());
        DataUsage usage(db);
        const UsageSettings settings = usage.Settings();
        const std::vector<PeriodUse> periods = usage.Periods(now, kPeriodsShown);
        context.out.Text(usage.PeriodLine(now) + "\n" + usage.RoamingLine(now) + "\n\n");
        Value previous = Value::Array();
        // Index 0 is the current period; it is printed under "period", so this loop starts at 1.
        for (size_t i = 1; i < periods.size(); ++i) previous.Push(PeriodFields(periods[i]));
        Value days = Value::Array();
        // Per-day rows are given only for the current period, periods[0].
        for (const DayUse& day : usage.Days(periods[0].period)) {
            days.Push(Value::Object()
                          .Add("day", "Day", Value::Str(day.day))
                          .Add("home_bytes", "", Bytes(day.homeBytes))
                          .Add("used", "Used", Value::Str(VolumeText(day.homeBytes)))
                          .Add("roaming_bytes", "", Bytes(day.roamingBytes))
                          .Add("roaming", "Roaming", Value::Str(VolumeText(day.roamingBytes))));
        }
        // Only the verdict's capped flag is reported.
        const UsageVerdict verdict = usage.Judge(now);
        context.out.Print(
            Value::Object()
                .Add("line", "", Value::Str(usage.PeriodLine(now)))
                .Add("period", "", PeriodFields(periods[0]))
                .Add("billing_day", "Billing day", Value::Int(settings.billingDay))
                .Add("volume_bytes", "",
                     settings.volumeBytes ? Bytes(settings.volumeBytes) : Value::Null())
                .Add("volume", "Volume",
                     Value::Str(settings.volumeBytes ? VolumeText(settings.volumeBytes) : "none"))
                .Add("warning_percent", "Warning at", Value::Int(settings.warningPercent))
                .Add("hard_cap", "Hard cap", Value::Bool(settings.hardCap))
                .Add("capped", "Held at the cap", Value::Bool(verdict.capped))
                .Add("days", "Days of this period", days)
                .Add("previous", "Previous periods", previous));
        return ExitOk;
    } catch (const StoreError& error) {
        return context.out.Refuse(error.what(), ExitFailed);
    }
}

// Read-modify-write: it starts from the stored settings, so only the options given change. The
// parse results are not checked because CheckUsageSet already accepted the same texts before this
// runs.
KITECTL_COMMAND(RunUsageSet) {
    try {
        Database db(DefaultDatabasePath());
        DataUsage usage(db);
        UsageSettings settings = usage.Settings();
        if (args.Has("--billing-day"))
            ParseWhole(args.Get("--billing-day"), 1, 31, &settings.billingDay);
        if (args.Has("--volume")) ParseVolume(args.Get("--volume"), &settings.volumeBytes);
        if (args.Has("--warning"))
            ParseWhole(args.Get("--warning"), 1, 100, &settings.warningPercent);
        // Any word other than "on" turns the cap off; CheckUsageSet limits the word to on or off.
        if (args.Has("--cap")) settings.hardCap = args.Get("--cap") == "on";
        usage.Save(settings);
        return ReportDone(context, "The plan's settings are saved.");
    } catch (const StoreError& error) {
        return context.out.Refuse(error.what(), ExitFailed);
    }
}

KITECTL_COMMAND(RunUsageAllow) {
    try {
        Database db(DefaultDatabasePath());
        // The current time marks which period the allowance applies to, the one still running.
        DataUsage(db).Allow(std::time(nullptr));
        return ReportDone(context, "More than the cap is allowed until the period ends.");
    } catch (const StoreError& error) {
        return context.out.Refuse(error.what(), ExitFailed);
    }
}
