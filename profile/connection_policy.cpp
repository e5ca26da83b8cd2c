// SPDX-License-Identifier: GPL-2.0-or-later
#include "profile/connection_policy.h"

#include "profile/reconnect_schedule.h"

// Each action maps to one log line, and the reason goes in parentheses for ConnectNow, Wait and
// Stop. For example, a 5-second Wait for "the connection ended" gives "Policy: reconnect in 5 s
// (the connection ended)"; AskAboutRoaming carries no reason in its line.
std::string PolicyLine(const PolicyDecision& decision) {
    switch (decision.action) {
        case PolicyAction::Nothing:
            return "";
        case PolicyAction::ConnectNow:
            return "Policy: connect now (" + decision.reason + ")";
        case PolicyAction::Wait:
            return "Policy: reconnect in " + std::to_string(decision.waitSeconds) + " s (" +
                   decision.reason + ")";
        case PolicyAction::AskAboutRoaming:
            return "Policy: ask about roaming";
        case PolicyAction::Stop:
            return "Policy: no reconnect (" + decision.reason + ")";
    }
    return "";
}

namespace {

PolicyDecision Decide(PolicyAction action, const std::string& reason) {
    PolicyDecision decision;
    decision.action = action;
    decision.reason = reason;
    return decision;
}

// Roaming forbids a connection only when the card is registered roaming and the settings do not
// allow it; at home it never does.
bool RoamingForbidden(const ConnectionSettings& settings, bool roaming) {
    return roaming && !settings.allowRoaming;
}

const char kRoaming[] = "roaming";

}  // namespace

// The wait length comes from the number of waits before this one: the first wait after a drop uses
// ReconnectWaitSeconds(0) and the next uses ReconnectWaitSeconds(1). The count resets only when a
// connection comes up, the policy gives up or the machine resumes.
PolicyDecision ConnectionPolicy::NextWait(const std::string& reason) {
    PolicyDecision decision = Decide(PolicyAction::Wait, reason);
    decision.waitSeconds = ReconnectWaitSeconds(waits_);
    ++waits_;
    phase_ = Phase::Waiting;
    return decision;
}

// Every stop goes back to Idle and clears the wait count, so a later reconnect starts again at the
// first wait length. The reason is kept for a ConnectionEnded that arrives afterwards.
PolicyDecision ConnectionPolicy::GiveUp(const std::string& reason, bool showFailure) {
    phase_ = Phase::Idle;
    idleReason_ = reason;
    waits_ = 0;
    PolicyDecision decision = Decide(PolicyAction::Stop, reason);
    decision.showFailure = showFailure;
    return decision;
}

PolicyDecision ConnectionPolicy::UserConnects(const ConnectionSettings& settings, bool roaming) {
    // Data abroad may be expensive: the user decides each time, unless the
    // settings allow it once and for all.
    if (RoamingForbidden(settings, roaming)) return Decide(PolicyAction::AskAboutRoaming, kRoaming);
    return Decide(PolicyAction::ConnectNow, "the user asked");
}

PolicyDecision ConnectionPolicy::RoamingAnswered(bool connectAnyway) {
    if (connectAnyway) return Decide(PolicyAction::ConnectNow, "the user accepted roaming");
    return GiveUp("the user declined roaming");
}

PolicyDecision ConnectionPolicy::UserDisconnects() {
    return GiveUp("the user disconnected");
}

PolicyDecision ConnectionPolicy::Closing() {
    return GiveUp("the program is closing");
}

void ConnectionPolicy::AttemptStarts(bool automatic) {
    phase_ = Phase::Attempt;
    automatic_ = automatic;
}

// A refused attempt that the user started stops at once and the user sees the failure. An
// automatic one stops only for result codes that no later attempt can mend; otherwise it schedules
// the next, longer wait.
PolicyDecision ConnectionPolicy::AttemptRefused(int resultCode) {
    // The user sees what became of an attempt of their own, and tries again
    // themselves.
    if (!automatic_) return GiveUp("the attempt failed", true);
    if (NeedsTheHostChanged(resultCode)) return GiveUp("the host's setup needs a change", true);
    if (EndsReconnecting(resultCode)) return GiveUp("the card needs the user");
    return NextWait("the attempt was refused");
}

PolicyDecision ConnectionPolicy::ConnectionError(int resultCode) {
    if (NeedsTheHostChanged(resultCode)) return GiveUp("the host's setup needs a change", true);
    if (EndsReconnecting(resultCode)) return GiveUp("the card needs the user", true);
    // An automatic attempt that fails waits for the next one without a word.
    PolicyDecision decision;
    // The failure is hidden only while an automatic attempt is still wanted, because the
    // ConnectionEnded that follows schedules the retry; the action stays Nothing.
    decision.showFailure = !(automatic_ && Wanted());
    return decision;
}

PolicyDecision ConnectionPolicy::ConnectionUp() {
    // The states a refused automatic attempt went through arrive after the
    // next wait began; they change nothing.
    if (phase_ == Phase::Waiting) return {};
    // Reaching Up clears the wait count in any phase but Waiting, but only an Attempt moves to Up,
    // so an Idle policy stays Idle.
    waits_ = 0;
    if (phase_ == Phase::Attempt) phase_ = Phase::Up;
    return {};
}

PolicyDecision ConnectionPolicy::ConnectionEnded(const ConnectionSettings& settings, bool roaming) {
    if (phase_ == Phase::Waiting) return {};
    // A connection that ends after the user or the program gave up is reported with the reason
    // given then, e.g. "the user disconnected", and no wait is scheduled.
    if (phase_ == Phase::Idle) return GiveUp(idleReason_);
    if (!settings.reconnectAutomatically) return GiveUp("reconnecting is off");
    if (RoamingForbidden(settings, roaming)) return GiveUp(kRoaming);
    return NextWait("the connection ended");
}

PolicyDecision ConnectionPolicy::RegistrationChanged(const ConnectionSettings& settings, bool ready,
                                                     bool roaming, bool disconnected) {
    // While waiting, registering abroad without permission cancels the wait before the next
    // attempt would start.
    if (phase_ == Phase::Waiting && RoamingForbidden(settings, roaming)) return GiveUp(kRoaming);
    // Connecting when the card is ready acts once per card.
    if (readyConnectDone_ || !ready || !settings.connectWhenReady || !disconnected) return {};
    // The flag is set even when roaming then stops the connect, so later registration changes do
    // not try this card again until CardGone clears it.
    readyConnectDone_ = true;
    if (RoamingForbidden(settings, roaming)) return GiveUp(kRoaming);
    return Decide(PolicyAction::ConnectNow, "the card is ready");
}

PolicyDecision ConnectionPolicy::CardGone() {
    // Wanted is read before GiveUp sets Idle. The policy is reset either way, but the Stop is
    // returned only when a connection, attempt or wait was under way.
    const bool wanted = Wanted();
    readyConnectDone_ = false;
    PolicyDecision decision = GiveUp("the card is gone");
    if (!wanted) return {};
    return decision;
}

PolicyDecision ConnectionPolicy::WaitOver(const ConnectionSettings& settings, bool roaming) {
    // A WaitOver that comes after a stop or a new attempt is ignored, so a timer that was not
    // cancelled in time starts nothing.
    if (phase_ != Phase::Waiting) return {};
    if (RoamingForbidden(settings, roaming)) return GiveUp(kRoaming);
    phase_ = Phase::Attempt;
    automatic_ = true;
    // NextWait has already increased waits_, so the first retry is logged as "reconnect attempt
    // 1".
    return Decide(PolicyAction::ConnectNow, "reconnect attempt " + std::to_string(waits_));
}

PolicyDecision ConnectionPolicy::Sleeping() {
    // This is read before GiveUp makes the policy Idle, so Resumed can tell whether a connection
    // was wanted.
    sleptWhileWanted_ = Wanted();
    return GiveUp("the machine is going to sleep");
}

PolicyDecision ConnectionPolicy::Resumed(const ConnectionSettings& settings) {
    const bool again = sleptWhileWanted_;
    sleptWhileWanted_ = false;
    // A wake-up reconnects only if something was wanted when the machine went to sleep and
    // reconnecting is on in the current settings. It starts with the first wait length, not with
    // an immediate attempt.
    if (!again || !settings.reconnectAutomatically) return {};
    waits_ = 0;
    return NextWait("the machine woke up");
}
