// SPDX-License-Identifier: GPL-2.0-or-later
// call: voice calls. Like a data connection, a call lives in the kitectl
// that made or answered it; 'kitectl call hangup' is handed to that one.
#include "kite/device/device_types.h"
#include "kite/kite.h"
#include "kite/operations/dial_number.h"
#include "tools/kitectl/command_line.h"
#include "tools/kitectl/command_support.h"
#include "tools/kitectl/commands.h"
#include "tools/kitectl/exit_status.h"
#include "tools/kitectl/session_host.h"

namespace {

// Dials, answers, hangs up and reports on voice calls through the library. A run that is not
// hosted holds the call itself in HoldCall, which waits on the session host, prints each new voice
// state, and hangs up when interrupted or timed out. A hosted run only starts or ends the call and
// reports. Answering first waits until the state is ringing, for 30 seconds unless --ring-timeout
// sets another limit.
constexpr double kDefaultRingTimeoutSeconds = 30;

int VoiceState() {
    // If the read fails, the state stays VoiceNotReady, which CallActive treats as no call.
    int state = GSM::VoiceNotReady;
    KtGetVoiceState(&state);
    return state;
}

bool CallActive() {
    const int state = VoiceState();
    // Dialing, ringing and connected count as a call in progress, and any other state lets
    // HoldCall finish.
    return state == GSM::VoiceDialing || state == GSM::VoiceRinging || state == GSM::VoiceConnected;
}

std::string CallerNumber() {
    // The buffer is zero-filled, so an unwritten buffer reads as an empty number.
    char number[64] = {};
    KtGetCallerNumber(number, sizeof number);
    return number;
}

// Prints the call's state when it differs from the one printed last. The
// library sets a state before it posts its notification, so the state read
// at a notification may be a later one, and the call may be seen ended
// before the notification of its end arrives: each state is printed once,
// and the last one always.
class VoiceStateLines {
  public:
    explicit VoiceStateLines(Context& context) : context_(context) {}
    void Show() {
        const int state = VoiceState();
        if (state == shown_) return;
        shown_ = state;
        context_.out.Note(std::string("Call: ") + GSM::VoiceStateName(state));
    }

  private:
    Context& context_;
    // The last printed state, or -1 before anything has been printed.
    int shown_ = -1;
};

// Holds the call until it ends; an interrupt hangs up.
int HoldCall(Context& context) {
    VoiceStateLines lines(context);
    SessionHost::HoldOptions options;
    // Hold ends with Done once the call is no longer active.
    options.done = [] { return !CallActive(); };
    options.onEvent = [&](const LibraryEvent& event) {
        // Error events and other event numbers are ignored here.
        if (!event.error && event.number == EventVoiceState) lines.Show();
    };
    const SessionHost::HoldEnd end = context.host->Hold(options);
    // On Done the final state is printed, because its notification may not have arrived yet.
    if (end == SessionHost::HoldEnd::Done) lines.Show();
    switch (end) {
        case SessionHost::HoldEnd::Stopped:
        case SessionHost::HoldEnd::TimedOut: {
            // An interrupt or timeout hangs up, and KtErrorNoCall counts as success because the
            // call had already ended.
            const KtResult code = KtHangUpCall();
            if (code < 0 && code != KtErrorNoCall)
                return context.out.Fail("hanging up failed", code);
            return ReportDone(context, "Hung up.");
        }
        case SessionHost::HoldEnd::CardGone:
            return context.out.Refuse("the card went away; the call is gone", ExitNoCard);
        case SessionHost::HoldEnd::Done:
            break;
    }
    return ReportDone(context, "Call ended.");
}

}  // namespace

KITECTL_CHECK(CheckCallDial) {
    if (GSM::IsDialableNumber(args.positionals[0].c_str())) return true;
    *error = "'" + args.positionals[0] +
             "' cannot be dialled (digits, *, #, the pause ',' and a leading +)";
    return false;
}

KITECTL_CHECK(CheckCallAnswer) {
    double timeout = 0;
    // Without --ring-timeout the check passes; with it, the value must parse as seconds.
    if (!args.Has("--ring-timeout") || ParseSeconds(args.Get("--ring-timeout"), &timeout)) {
        return true;
    }
    *error = "--ring-timeout takes a number of seconds";
    return false;
}

KITECTL_COMMAND(RunCallState) {
    const bool supported = KtIsVoiceSupported() != 0;
    Value report = Value::Object();
    report.Add("voice_supported", "Voice supported", Value::Bool(supported));
    int state = 0;
    const KtResult code = KtGetVoiceState(&state);
    report.Add("state", "Call", NameOrFailure(code, GSM::VoiceStateName(state)));
    const std::string caller = CallerNumber();
    report.Add("caller", "Last caller", caller.empty() ? Value::Null("none") : Value::Str(caller));
    context.out.Print(report);
    return ExitOk;
}

KITECTL_COMMAND(RunCallDial) {
    const std::string& number = args.positionals[0];
    const KtResult code = KtDialCall(number.c_str());
    if (code < 0) return context.out.Fail("dialling " + number + " failed", code);
    // A hosted run reports and returns without holding the call itself.
    if (context.hosted) return ReportDone(context, "Dialling " + number + ".");
    context.out.Note("Dialling " + number +
                     "; press Ctrl-C or run 'kitectl call hangup' to end the call.");
    return HoldCall(context);
}

KITECTL_COMMAND(RunCallAnswer) {
    double timeout = kDefaultRingTimeoutSeconds;
    // --ring-timeout replaces the 30-second default.
    if (args.Has("--ring-timeout")) ParseSeconds(args.Get("--ring-timeout"), &timeout);
    if (!KtIsVoiceSupported())
        return context.out.Fail("answering failed", KtErrorVoiceNotSupported);
    const auto ringing = [] { return VoiceState() == GSM::VoiceRinging; };
    // A hosted run polls with WaitFor. A standalone run waits through the session host, so Ctrl-C
    // and card removal each end the wait with their own refusal.
    if (context.hosted) {
        if (!WaitFor(ringing, timeout)) {
            return context.out.Refuse("no call came in within the time limit", ExitFailed);
        }
    } else if (!ringing()) {
        context.out.Note("Waiting for a call...");
        SessionHost::HoldOptions waiting;
        waiting.done = ringing;
        waiting.timeoutSeconds = timeout;
        switch (context.host->Hold(waiting)) {
            case SessionHost::HoldEnd::Done:
                break;
            case SessionHost::HoldEnd::Stopped:
                return context.out.Refuse("interrupted while waiting for a call", ExitFailed);
            case SessionHost::HoldEnd::TimedOut:
                return context.out.Refuse("no call came in within the time limit", ExitFailed);
            case SessionHost::HoldEnd::CardGone:
                return context.out.Refuse("the card went away", ExitNoCard);
        }
    }
    // The caller number is read before KtAnswerCall is made.
    const std::string caller = CallerNumber();
    const KtResult code = KtAnswerCall();
    if (code < 0) return context.out.Fail("answering failed", code);
    const std::string answered =
        "Answered the call" + (caller.empty() ? "" : " from " + caller) + ".";
    if (context.hosted) return ReportDone(context, answered);
    context.out.Note(answered + " Press Ctrl-C or run 'kitectl call hangup' to end it.");
    return HoldCall(context);
}

KITECTL_COMMAND(RunCallHangUp) {
    const KtResult code = KtHangUpCall();
    // A standalone run that finds no call has nothing to hand the hangup to. In a hosted run,
    // KtErrorNoCall falls through to Fail.
    if (code == KtErrorNoCall && !context.hosted) {
        return context.out.Refuse("no call: no 'kitectl call' holds a call on this card",
                                  ExitFailed);
    }
    if (code < 0) return context.out.Fail("hanging up failed", code);
    return ReportDone(context, "Hung up.");
}

KITECTL_COMMAND(RunCallErrorReport) {
    char report[512] = {};
    const KtResult code = KtGetExtendedErrorReport(report, sizeof report);
    if (code < 0) return context.out.Fail("reading the error report failed", code);
    context.out.Print(Value::Object().Add("report", "Report",
                                          *report ? Value::Str(report) : Value::Null("none")));
    return ExitOk;
}
