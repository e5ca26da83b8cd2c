// apn suggest: the APNs Debian's providers' database lists for the SIM's
// home network (from its IMSI). Only a list: the user picks one with
// 'apn set' or 'connect --apn'.
#include "kite/kite.h"
#include "profile/provider_database.h"
#include "tools/kitectl/commands.h"
#include "tools/kitectl/exit_status.h"

KITECTL_COMMAND(RunApnSuggest) {
    char imsi[32] = {};
    const KtResult code = KtGetImsi(imsi, sizeof imsi);
    if (code < 0) return context.out.Fail("reading the SIM's IMSI failed", code);
    const HomeNetwork home = HomeNetworkFrom(imsi);
    std::string problem;
    const std::vector<ApnSuggestion> found = FindApns(ProviderDatabasePath(), home, &problem);
    if (found.empty()) {
        const std::string why = problem.empty()
                                    ? "the providers' database has no entry for this SIM's network"
                                    : problem;
        return context.out.Refuse("no APN suggestion was found: " + why, ExitFailed);
    }
    Value list = Value::Array();
    for (const ApnSuggestion& s : found) {
        Value servers = Value::Array();
        for (const std::string& dns : s.nameServers) servers.Push(Value::Str(dns));
        // The database's passwords are published defaults; still only their
        // presence is shown to people.
        list.Push(
            Value::Object()
                .Add("apn", "APN", Value::Str(s.apn))
                .Add("provider", "Provider", Value::Str(s.provider))
                .Add("name", "Plan", s.name.empty() ? Value::Null("-") : Value::Str(s.name))
                .Add("user", "User name", s.user.empty() ? Value::Null("none") : Value::Str(s.user))
                .Add("password", "", s.password.empty() ? Value::Null() : Value::Str(s.password))
                .Add("", "Password", Value::Str(s.password.empty() ? "none" : "given"))
                .Add("name_servers", "Name servers", servers));
    }
    context.out.Print(Value::Object()
                          .Add("country_code", "Country code", Value::Str(home.mcc))
                          .Add("suggestions", "Suggestions", list));
    if (found.size() > 1) {
        context.out.Note(
            "Several APNs: choose one with 'kitectl apn set APN' or 'kitectl connect --apn APN'.");
    }
    return ExitOk;
}
