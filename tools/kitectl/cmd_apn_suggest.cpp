// SPDX-License-Identifier: GPL-2.0-or-later
// apn suggest: the APNs Debian's providers' database lists for the SIM's
// home network (from its IMSI), or for the network the card is registered
// with when the SIM does not give its IMSI. Only a list: the user picks one
// with 'apn set' or 'connect --apn'.
#include "kite/kite.h"
#include "profile/provider_database.h"
#include "profile/suggestion_network.h"
#include "tools/kitectl/commands.h"
#include "tools/kitectl/exit_status.h"
#include "tools/kitectl/result_text.h"

// Picks the network to look up, the SIM's IMSI first and the registered operator code second, then
// lists the providers' database entries for it. The IMSI reader records the library's result, so a
// later failure or note can say why the IMSI was passed over. The output is one object with the
// country code, where the network came from, and a suggestions array that gives each APN's plan,
// user, password and name servers.
KITECTL_COMMAND(RunApnSuggest) {
    // Stays KtSuccess unless an IMSI read returns a negative result.
    KtResult imsiResult = KtSuccess;
    const SuggestionNetwork chosen = ChooseSuggestionNetwork(
        [&](std::string* text) {
            char imsi[32] = {};
            imsiResult = KtGetImsi(imsi, sizeof imsi);
            if (imsiResult < 0) return false;
            *text = imsi;
            return true;
        },
        [](std::string* text) {
            char digits[16] = {};
            if (KtGetOperatorCode(digits, sizeof digits) < 0) return false;
            *text = digits;
            return true;
        });
    // When no network was chosen and the IMSI read failed, the read's own error is reported in
    // place of a missing-entry refusal.
    if (chosen.source == NetworkSource::None && imsiResult < 0) {
        return context.out.Fail("reading the SIM's IMSI failed", imsiResult);
    }
    const bool registered = chosen.source == NetworkSource::Registered;
    if (registered) {
        // A registered-network lookup with a readable IMSI means the IMSI text was not usable as a
        // network code.
        const std::string why = imsiResult < 0 ? "cannot be read (" + ResultText(imsiResult) + ")"
                                               : "is no network code";
        context.out.Note("The SIM's IMSI " + why + "; looking up the registered network " +
                         NetworkLabel(chosen) + ".");
    }
    // A non-empty problem from FindApns is shown in preference to the no-entry text below.
    std::string problem;
    const std::vector<ApnSuggestion> found =
        FindApns(ProviderDatabasePath(), chosen.network, &problem);
    if (found.empty()) {
        const std::string why =
            !problem.empty() ? problem
            : registered     ? "the providers' database has no entry for the registered network"
                             : "the providers' database has no entry for this SIM's network";
        return context.out.Refuse("no APN suggestion was found: " + why, ExitFailed);
    }
    Value list = Value::Array();
    // The password is added twice: under the key 'password' with no label, carrying the text or
    // null, and under the label 'Password' with no key, carrying only none or given.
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
    // network_source and the Network line describe the same choice, one as a key for machines and
    // one as a sentence for people.
    context.out.Print(Value::Object()
                          .Add("country_code", "Country code", Value::Str(chosen.network.mcc))
                          .Add("network_source", "", Value::Str(registered ? "registered" : "sim"))
                          .Add("", "Network",
                               Value::Str(registered ? "registered network " + NetworkLabel(chosen)
                                                     : "the SIM's home network"))
                          .Add("suggestions", "Suggestions", list));
    // With a single result there is nothing to choose, so the hint appears only from two results
    // up.
    if (found.size() > 1) {
        context.out.Note(
            "Several APNs: choose one with 'kitectl apn set APN' or 'kitectl connect --apn APN'.");
    }
    return ExitOk;
}
