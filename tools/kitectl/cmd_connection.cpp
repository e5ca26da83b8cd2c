// SPDX-License-Identifier: GPL-2.0-or-later
// connect, disconnect: the data connection.
//
// The library ends a data connection when it shuts down, so a connection
// lives exactly as long as the kitectl that opened it: 'connect' holds the
// card until it is interrupted, the network ends the call, or 'kitectl
// disconnect' (handed to it over the control channel) ends it, or the
// machine is about to sleep (logind's PrepareForSleep: the connection ends
// before the machine may sleep).
#include <atomic>
#include <chrono>

#include "kite/device/device_types.h"
#include "kite/frame/platform_root.h"
#include "kite/frame/sleep_watch.h"
#include "kite/kite.h"
#include "profile/connection_policy.h"
#include "profile/connection_settings.h"
#include "profile/interface_counters.h"
#include "tools/kitectl/command_line.h"
#include "tools/kitectl/command_support.h"
#include "tools/kitectl/commands.h"
#include "tools/kitectl/connection_figures.h"
#include "tools/kitectl/event_hub.h"
#include "tools/kitectl/exit_status.h"
#include "tools/kitectl/plan_session.h"
#include "tools/kitectl/result_text.h"
#include "tools/kitectl/session_host.h"

namespace {

constexpr double kDefaultTimeoutSeconds = 60;

// Set when a 'disconnect' from another kitectl ran here, so the holder can
// tell a requested end from a lost link.
std::atomic<bool> gDisconnectRequested{false};
// Set when the connection ended because the machine is going to sleep.
std::atomic<bool> gEndedForSleep{false};

int ConnectionState() {
    int state = GSM::Disconnected;
    KtGetConnectionState(&state);
    return state;
}

// The library's own checks decide what may stand in each field.
bool ValidApn(const std::string& text) {
    return KtCheckApnText(text.c_str()) == KtTextFits;
}

bool ValidCredential(const std::string& text) {
    return KtCheckCredentialText(text.c_str()) == KtTextFits;
}

constexpr const char* kFieldRule =
    "the APN is at most 100 letters, digits, '.' and '-'; the user name and password at most "
    "100 printable ASCII characters without quotes; the user name and password also without "
    "',' ';' or \"'\"";

Value ConnectedReport(const std::string& apn) {
    const InterfaceCounters counters = ReadInterface(kKtInterfaceName);
    return Value::Object()
        .Add("connection", "Connection", Value::Str("Connected"))
        .Add("apn", "APN", apn.empty() ? Value::Null("as stored in the card") : Value::Str(apn))
        .Add("interface", "Interface", Value::Str(kKtInterfaceName))
        .Add("address", "Address",
             counters.address.empty() ? Value::Null("none") : Value::Str(counters.address));
}

// Why a connection attempt or a connection ended without being asked to.
int Ended(Context& context, std::uint64_t errorsBefore, const std::string& what) {
    EventHub& hub = EventHub::Instance();
    if (hub.ErrorSequence() != errorsBefore) {
        const KtResult code = hub.LastErrorCode();
        if (code == KtErrorAnswerTimeout) {
            return context.out.Refuse(what + ": no answer from the card (" + ResultText(code) + ")",
                                      ExitFailed);
        }
        return context.out.Fail(what, code);
    }
    return context.out.Refuse(what + ": the card ended the data call", ExitFailed);
}

int DisconnectNow(Context& context) {
    const KtResult code = KtDisconnect();
    if (code < 0 && code != KtErrorNotConnected) {
        return context.out.Fail("disconnecting failed", code);
    }
    context.out.Text("Disconnected.\n");
    if (context.out.Json()) {
        context.out.Print(Value::Object().Add("connection", "", Value::Str("Disconnected")));
    }
    return ExitOk;
}

// The desktop program's settings: the user name and password when none are
// given, and whether data is allowed while roaming. Wrong values in the file
// are reported once and count as their defaults.
ConnectionSettings StoredSettings(Context& context) {
    const std::string path = SettingsFilePath();
    std::string problem;
    const auto values = ReadSettingsGroup(path, &problem);
    if (!problem.empty()) context.out.Note(problem);
    std::vector<std::string> wrongKeys;
    ConnectionSettings settings = SettingsFromValues(values, &wrongKeys);
    if (!wrongKeys.empty()) context.out.Note(WrongSettingsLine(path, wrongKeys));
    return settings;
}

int PacketSwitchedState() {
    int state = GSM::NotRegistered;
    KtGetPacketSwitchedState(&state);
    return state;
}

// Registration is reported shortly after the card's set-up; whether it is
// a roaming one must be known before connecting.
bool Roaming() {
    WaitFor(
        [] {
            const int state = PacketSwitchedState();
            return state == GSM::Registered || state == GSM::RegisteredRoaming;
        },
        5);
    return PacketSwitchedState() == GSM::RegisteredRoaming;
}

}  // namespace

KITECTL_CHECK(CheckConnect) {
    double timeout = 0;
    if (args.Has("--timeout") && !ParseSeconds(args.Get("--timeout"), &timeout)) {
        *error = "--timeout takes a number of seconds";
        return false;
    }
    if (!ValidApn(args.Get("--apn")) || !ValidCredential(args.Get("--user")) ||
        !ValidCredential(args.Get("--password"))) {
        *error = kFieldRule;
        return false;
    }
    return true;
}

KITECTL_COMMAND(RunConnect) {
    double timeout = kDefaultTimeoutSeconds;
    if (args.Has("--timeout")) ParseSeconds(args.Get("--timeout"), &timeout);
    const std::string apn = args.Get("--apn");
    std::string user = args.Get("--user");
    std::string password;
    int status = ExitOk;
    if (!RequireSecret(context, entry, args, 0, &password, &status)) return status;
    if (!ValidCredential(password)) {
        std::fill(password.begin(), password.end(), '\0');
        return context.out.Usage(entry.Name() + ": " + kFieldRule);
    }
    ConnectionSettings settings = StoredSettings(context);
    if (!args.Has("--user")) {
        user = settings.user;
        password = settings.password;
    }
    std::fill(settings.password.begin(), settings.password.end(), '\0');
    // --roaming is the answer to the question the window would ask.
    if (args.Has("--roaming")) settings.allowRoaming = true;
    ConnectionPolicy policy;
    if (policy.UserConnects(settings, Roaming()).action == PolicyAction::AskAboutRoaming) {
        std::fill(password.begin(), password.end(), '\0');
        char name[64] = {};
        int technology = 0;
        KtGetOperatorName(name, sizeof name, &technology);
        return context.out.Refuse(std::string("roaming on ") +
                                      (*name ? name : "a foreign network") +
                                      ": data may be expensive; give --roaming to connect anyway",
                                  ExitFailed);
    }
    const std::string capped = PlanCapRefusal();
    if (!capped.empty()) {
        std::fill(password.begin(), password.end(), '\0');
        return context.out.Refuse(capped, ExitFailed);
    }
    std::string shownApn = apn;
    if (shownApn.empty()) {
        char stored[256] = {};
        if (KtGetPdpContext(1, stored, sizeof stored) >= 0) shownApn = stored;
    }

    EventHub& hub = EventHub::Instance();
    // What was reported before this attempt is no part of it (the count of
    // connection-state notifications below starts here).
    if (!context.hosted) {
        for (const LibraryEvent& event : hub.Drain()) EventHub::Release(event);
    }
    const std::uint64_t errorsBefore = hub.ErrorSequence();
    const KtResult code =
        KtConnect(apn.empty() ? nullptr : apn.c_str(), user.empty() ? nullptr : user.c_str(),
                  password.empty() ? nullptr : password.c_str());
    std::fill(password.begin(), password.end(), '\0');
    if (code < 0) return context.out.Fail("connecting failed", code);

    const std::string target = shownApn.empty() ? "the network" : shownApn;
    if (context.hosted) {
        // The connection belongs to the kitectl that holds the card.
        if (!WaitFor([] { return ConnectionState() != GSM::Connecting; }, timeout)) {
            KtDisconnect();
            return context.out.Refuse("no connection within the time limit", ExitFailed);
        }
        if (ConnectionState() != GSM::Connected) {
            return Ended(context, errorsBefore, "connecting to " + target + " failed");
        }
        context.out.Print(ConnectedReport(shownApn));
        return ExitOk;
    }

    const auto started = std::chrono::steady_clock::now();
    // The attempt has ended once the notification of the state after
    // Connecting is delivered (the second connection-state notification of
    // this attempt): the library reports a failure before that state, so
    // its reason has arrived too.
    int connectionEvents = 0;
    SessionHost::HoldOptions connecting;
    connecting.onEvent = [&](const LibraryEvent& event) {
        if (!event.error && event.number == EventConnectionState) ++connectionEvents;
    };
    connecting.done = [&] { return ConnectionState() != GSM::Connecting && connectionEvents >= 2; };
    connecting.tick = [&] {
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
                                 std::chrono::steady_clock::now() - started)
                                 .count();
        context.out.Progress("Connecting to " + target + "... " + std::to_string(seconds) + " s");
    };
    connecting.timeoutSeconds = timeout;
    switch (context.host->Hold(connecting)) {
        case SessionHost::HoldEnd::Done:
            break;
        case SessionHost::HoldEnd::Stopped:
            KtDisconnect();
            return context.out.Refuse("interrupted before the connection was up", ExitFailed);
        case SessionHost::HoldEnd::TimedOut:
            KtDisconnect();
            return context.out.Refuse("no connection within " + std::to_string(int(timeout)) +
                                          " s; the attempt was ended",
                                      ExitFailed);
        case SessionHost::HoldEnd::CardGone:
            return context.out.Refuse("the card went away", ExitNoCard);
    }
    context.out.EndProgress();
    if (ConnectionState() != GSM::Connected) {
        return Ended(context, errorsBefore, "connecting to " + target + " failed");
    }
    const Value report = ConnectedReport(shownApn);
    if (context.out.Json()) {
        context.out.Print(report);
    } else {
        context.out.Text("Connected to " + target + ": " + kKtInterfaceName + " " +
                         report.Get("address").AsString() + "\n");
        context.out.Note("Press Ctrl-C or run 'kitectl disconnect' to end the connection.");
    }

    // Returns only when the connection is down and the host clean; the
    // inhibitor closes after it, and the machine sleeps.
    KtSleepWatch sleepWatch;
    sleepWatch.Start(
        "kitectl",
        [] {
            if (ConnectionState() == GSM::Disconnected) return;
            gEndedForSleep = true;
            KtDisconnect();
        },
        nullptr);

    SessionHost::HoldOptions connected;
    connected.done = [] { return ConnectionState() != GSM::Connected; };
    PlanSession plan;
    plan.Start(context.out, Roaming());
    bool capReached = false;
    connected.tick = [&] {
        ConnectionFiguresTick();
        if (!capReached && plan.Tick(context.out)) {
            capReached = true;
            context.out.Note("The plan's cap is reached: the connection ends.");
            KtDisconnect();
        }
    };
    ConnectionFiguresStart();
    const SessionHost::HoldEnd end = context.host->Hold(connected);
    ConnectionFiguresStop();
    plan.Stop(context.out);
    switch (end) {
        case SessionHost::HoldEnd::Stopped:
        case SessionHost::HoldEnd::TimedOut:
            return DisconnectNow(context);
        case SessionHost::HoldEnd::CardGone:
            return context.out.Refuse("the card went away; the connection is gone", ExitNoCard);
        case SessionHost::HoldEnd::Done:
            break;
    }
    // Wait until a requested disconnect has finished its steps.
    WaitFor([] { return ConnectionState() == GSM::Disconnected; }, 30);
    if (gEndedForSleep.load()) {
        context.out.Text("Disconnected: the system is going to sleep.\n");
        if (context.out.Json()) {
            context.out.Print(Value::Object().Add("connection", "", Value::Str("Disconnected")));
        }
        return ExitOk;
    }
    if (gDisconnectRequested.load()) {
        context.out.Text("Disconnected.\n");
        if (context.out.Json()) {
            context.out.Print(Value::Object().Add("connection", "", Value::Str("Disconnected")));
        }
        return ExitOk;
    }
    return Ended(context, errorsBefore, "the connection was lost");
}

KITECTL_COMMAND(RunDisconnect) {
    if (context.hosted) gDisconnectRequested = true;
    const KtResult code = KtDisconnect();
    if (code < 0) {
        gDisconnectRequested = false;
        if (code == KtErrorNotConnected && !context.hosted) {
            return context.out.Refuse(
                "not connected: no 'kitectl connect' holds a connection on this card", ExitFailed);
        }
        return context.out.Fail("disconnecting failed", code);
    }
    return ReportDone(context, "Disconnected.");
}
