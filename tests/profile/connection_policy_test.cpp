// SPDX-License-Identifier: GPL-2.0-or-later
// The connection policy's transitions as a table: each row starts from a
// fresh policy, feeds it a sequence of inputs and names the decision each
// one must give, as the log line the front ends write for it.
#include "profile/connection_policy.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kite/frame/result.h"

namespace {

// Each input maps to one ConnectionPolicy call in Feed; flag is passed on only where the comment
// names it, and code only for Refused and Error, so a step's other fields are ignored for that
// input.
enum class In {
    Connect,     // the user asks; flag: roaming
    Answer,      // the roaming question; flag: connect anyway
    Disconnect,  // the user ends it
    Close,       // the program closes
    Start,       // the front end calls Connect; flag: automatic
    Refused,     // that call was refused with code
    Error,       // the library reports code
    Up,          // the connection came up
    Ended,       // the connection ended; flag: roaming
    Ready,       // registration: card ready and registered; flag: roaming
    Registered,  // registration changed while waiting (not the first); flag: roaming
    CardGone,    // the card went away
    WaitOver,    // the wait is over; flag: roaming
    Sleep,       // the machine is going to sleep
    Resume,      // the machine woke up
};

// One input and what it must give: line is compared with PolicyLine of the decision, and
// showFailure is checked only for Refused and Error steps, so its value does not matter for any
// other input.
struct Step {
    In input;
    bool flag = false;
    int code = 0;
    std::string line;  // the expected PolicyLine ("" for nothing)
    bool showFailure = false;
};

// One scenario: the settings hold for every step, and the steps run in order against a single
// policy made fresh for the row, so the earlier steps set up the state the later ones test.
struct Row {
    const char* name;
    ConnectionSettings settings;
    std::vector<Step> steps;
};

// Builds settings from the three flags in this order and leaves user and password at their
// defaults; kReady, for example, is With(false, true, false), which means only connect when ready.
ConnectionSettings With(bool reconnect, bool whenReady, bool roaming) {
    ConnectionSettings settings;
    settings.reconnectAutomatically = reconnect;
    settings.connectWhenReady = whenReady;
    settings.allowRoaming = roaming;
    return settings;
}

// These settings are shared by the rows: kReconnect reconnects but neither connects when ready nor
// roams, kNone does nothing by itself, and kRoamingAllowed turns on all three.
const ConnectionSettings kReconnect = With(true, false, false);
const ConnectionSettings kNone = With(false, false, false);
const ConnectionSettings kReady = With(false, true, false);
const ConnectionSettings kRoamingAllowed = With(true, true, true);

// These are the codes fed to Refused and Error steps. The rows expect kNoAnswer to keep
// reconnecting going, with the next wait doubled, while kPin and kBadPassword stop it with the
// line about the card needing the user.
constexpr int kPin = KtCmeError(11);
constexpr int kBadPassword = KtCmeError(149);
constexpr int kNoAnswer = KtErrorConnectionLost;

// Shortcut for a step without a code: code stays 0 and showFailure false, and the flag comes last
// so most steps can leave it out.
Step S(In input, const std::string& line = "", bool flag = false) {
    return Step{input, flag, 0, line};
}
// Shortcut for Refused and Error steps, which carry a code and the showFailure value to check;
// their flag is always false.
Step Code(In input, int code, const std::string& line, bool showFailure) {
    return Step{input, false, code, line, showFailure};
}

const std::string kNow = "Policy: connect now (the user asked)";
const std::string kAsk = "Policy: ask about roaming";
// This is the first wait of the schedule. The rows expect it after every drop that is to be
// reconnected, also after a reconnection that came up, because a connection that comes up starts
// the schedule afresh.
const std::string kWait1 = "Policy: reconnect in 1 s (the connection ended)";

// Sends one step to the policy and returns its decision. Start goes to AttemptStarts, which gives
// nothing, so a default decision comes back and every Start step expects the empty line.
PolicyDecision Feed(ConnectionPolicy& policy, const ConnectionSettings& settings, const Step& s) {
    switch (s.input) {
        case In::Connect:
            return policy.UserConnects(settings, s.flag);
        case In::Answer:
            return policy.RoamingAnswered(s.flag);
        case In::Disconnect:
            return policy.UserDisconnects();
        case In::Close:
            return policy.Closing();
        case In::Start:
            policy.AttemptStarts(s.flag);
            return {};
        case In::Refused:
            return policy.AttemptRefused(s.code);
        case In::Error:
            return policy.ConnectionError(s.code);
        case In::Up:
            return policy.ConnectionUp();
        case In::Ended:
            return policy.ConnectionEnded(settings, s.flag);
        case In::Ready:
            return policy.RegistrationChanged(settings, true, s.flag, true);
        case In::Registered:
            return policy.RegistrationChanged(settings, true, s.flag, true);
        case In::CardGone:
            return policy.CardGone();
        case In::WaitOver:
            return policy.WaitOver(settings, s.flag);
        case In::Sleep:
            return policy.Sleeping();
        case In::Resume:
            return policy.Resumed(settings);
    }
    // Reached only for a value outside the enumerators, since every case returns.
    return {};
}

// A connection the user made and that is up.
std::vector<Step> UserConnection(std::vector<Step> then) {
    // A Connect without roaming gives kNow, then a manual Start and Up, for which the rows expect
    // no line. The steps in then follow, so each row built this way begins with a live user
    // connection.
    std::vector<Step> steps = {S(In::Connect, kNow), S(In::Start), S(In::Up)};
    steps.insert(steps.end(), then.begin(), then.end());
    return steps;
}

// Read each row as one input and its expected line per step. An S with no line asserts that the
// step gives nothing: WaitOver after a disconnect or after the card went away giving nothing shows
// that the wait was cancelled.
const Row kRows[] = {
    {"a connection the network ends is made again after 1 s", kReconnect,
     UserConnection({S(In::Ended, kWait1),
                     S(In::WaitOver, "Policy: connect now (reconnect attempt 1)"),
                     S(In::Start, "", true), S(In::Up), S(In::Ended, kWait1)})},
    {"refused attempts wait 1, 2, 4 s; a connection starts the schedule afresh", kReconnect,
     UserConnection(
         {S(In::Ended, kWait1), S(In::WaitOver, "Policy: connect now (reconnect attempt 1)"),
          S(In::Start, "", true),
          Code(In::Refused, kNoAnswer, "Policy: reconnect in 2 s (the attempt was refused)", false),
          S(In::WaitOver, "Policy: connect now (reconnect attempt 2)"), S(In::Start, "", true),
          Code(In::Refused, kNoAnswer, "Policy: reconnect in 4 s (the attempt was refused)", false),
          S(In::WaitOver, "Policy: connect now (reconnect attempt 3)"), S(In::Start, "", true),
          S(In::Up), S(In::Ended, kWait1)})},
    {"states of a refused attempt arriving during the wait change nothing", kReconnect,
     UserConnection({S(In::Ended, kWait1), S(In::Up), S(In::Ended),
                     S(In::WaitOver, "Policy: connect now (reconnect attempt 1)")})},
    {"without reconnecting set, a dropped connection stays down", kNone,
     UserConnection({S(In::Ended, "Policy: no reconnect (reconnecting is off)")})},
    {"a connection the user ended is not made again", kReconnect,
     UserConnection({S(In::Disconnect, "Policy: no reconnect (the user disconnected)"),
                     S(In::Ended, "Policy: no reconnect (the user disconnected)")})},
    {"disconnect during the wait ends the reconnecting", kReconnect,
     UserConnection({S(In::Ended, kWait1),
                     S(In::Disconnect, "Policy: no reconnect (the user disconnected)"),
                     S(In::WaitOver)})},
    {"no reconnecting while roaming",
     kReconnect,
     {S(In::Connect, kAsk, true),
      S(In::Answer, "Policy: connect now (the user accepted roaming)", true), S(In::Start),
      S(In::Up), S(In::Ended, "Policy: no reconnect (roaming)", true)}},
    {"roaming that begins during the wait ends it", kReconnect,
     UserConnection({S(In::Ended, kWait1),
                     S(In::Registered, "Policy: no reconnect (roaming)", true), S(In::WaitOver)})},
    {"a wait that ends while roaming makes no attempt", kReconnect,
     UserConnection(
         {S(In::Ended, kWait1), S(In::WaitOver, "Policy: no reconnect (roaming)", true)})},
    {"roaming asks; no sends nothing",
     kReconnect,
     {S(In::Connect, kAsk, true),
      S(In::Answer, "Policy: no reconnect (the user declined roaming)", false)}},
    {"roaming allowed in the settings asks nothing and reconnects",
     kRoamingAllowed,
     {S(In::Connect, kNow, true), S(In::Start), S(In::Up), S(In::Ended, kWait1, true)}},
    {"the user's failed attempt is shown and not repeated",
     kReconnect,
     {S(In::Connect, kNow), S(In::Start),
      Code(In::Refused, kNoAnswer, "Policy: no reconnect (the attempt failed)", true)}},
    {"an automatic attempt that fails says nothing and waits", kReconnect,
     UserConnection({S(In::Ended, kWait1),
                     S(In::WaitOver, "Policy: connect now (reconnect attempt 1)"),
                     S(In::Start, "", true), Code(In::Error, kNoAnswer, "", false),
                     S(In::Ended, "Policy: reconnect in 2 s (the connection ended)")})},
    {"the user's attempt that fails later is shown",
     kReconnect,
     {S(In::Connect, kNow), S(In::Start), Code(In::Error, kNoAnswer, "", true)}},
    {"a PIN or password failure ends reconnecting and is shown", kReconnect,
     UserConnection(
         {S(In::Ended, kWait1), S(In::WaitOver, "Policy: connect now (reconnect attempt 1)"),
          S(In::Start, "", true),
          Code(In::Error, kBadPassword, "Policy: no reconnect (the card needs the user)", true),
          S(In::Ended, "Policy: no reconnect (the card needs the user)")})},
    {"an automatic attempt refused for the PIN stops quietly", kReconnect,
     UserConnection(
         {S(In::Ended, kWait1), S(In::WaitOver, "Policy: connect now (reconnect attempt 1)"),
          S(In::Start, "", true),
          Code(In::Refused, kPin, "Policy: no reconnect (the card needs the user)", false)})},
    {"an automatic attempt the network helper cannot carry out stops and is shown", kReconnect,
     UserConnection({S(In::Ended, kWait1),
                     S(In::WaitOver, "Policy: connect now (reconnect attempt 1)"),
                     S(In::Start, "", true),
                     Code(In::Refused, KtErrorHelperNoCapability,
                          "Policy: no reconnect (the host's setup needs a change)", true)})},
    {"connect when ready acts once per card",
     kReady,
     {S(In::Ready, "Policy: connect now (the card is ready)"), S(In::Start, "", true), S(In::Ready),
      S(In::CardGone, "Policy: no reconnect (the card is gone)"),
      S(In::Ready, "Policy: connect now (the card is ready)")}},
    {"connect when ready does not roam and asks nothing",
     kReady,
     {S(In::Ready, "Policy: no reconnect (roaming)", true), S(In::Ready)}},
    {"a card that goes away ends the wait", kReconnect,
     UserConnection({S(In::Ended, kWait1),
                     S(In::CardGone, "Policy: no reconnect (the card is gone)"), S(In::WaitOver)})},
    {"sleep ends the connection without reconnecting; wake-up makes it again", kReconnect,
     UserConnection({S(In::Sleep, "Policy: no reconnect (the machine is going to sleep)"),
                     S(In::Ended, "Policy: no reconnect (the machine is going to sleep)"),
                     S(In::Resume, "Policy: reconnect in 1 s (the machine woke up)"),
                     S(In::Disconnect, "Policy: no reconnect (the user disconnected)"),
                     S(In::Resume)})},
    {"sleep during the wait reconnects after wake-up from the first wait", kReconnect,
     UserConnection(
         {S(In::Ended, kWait1), S(In::WaitOver, "Policy: connect now (reconnect attempt 1)"),
          S(In::Start, "", true),
          Code(In::Refused, kNoAnswer, "Policy: reconnect in 2 s (the attempt was refused)", false),
          S(In::Sleep, "Policy: no reconnect (the machine is going to sleep)"),
          S(In::Resume, "Policy: reconnect in 1 s (the machine woke up)")})},
    {"without a connection before it, sleep and wake-up do nothing",
     kReconnect,
     {S(In::Sleep, "Policy: no reconnect (the machine is going to sleep)"), S(In::Resume)}},
    {"without reconnecting set, wake-up does not connect", kNone,
     UserConnection(
         {S(In::Sleep, "Policy: no reconnect (the machine is going to sleep)"), S(In::Resume)})},
    {"closing ends everything", kReconnect,
     UserConnection({S(In::Close, "Policy: no reconnect (the program is closing)"),
                     S(In::Ended, "Policy: no reconnect (the program is closing)")})},
    {"a connection nobody asked for ends without reconnecting",
     kReconnect,
     {S(In::Up), S(In::Ended, "Policy: no reconnect (no connection was asked for)")}},
};

// A fresh policy per row keeps the rows independent. SCOPED_TRACE adds the row's name and the
// message adds the step index to every failure, so a mismatch points at one step of one row.
TEST(ConnectionPolicy, Transitions) {
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.name);
        ConnectionPolicy policy;
        for (size_t i = 0; i < row.steps.size(); ++i) {
            const Step& step = row.steps[i];
            const PolicyDecision decision = Feed(policy, row.settings, step);
            EXPECT_EQ(PolicyLine(decision), step.line) << "step " << i;
            // showFailure is compared only here, for the two inputs that report a failure code.
            if (step.input == In::Refused || step.input == In::Error) {
                EXPECT_EQ(decision.showFailure, step.showFailure) << "step " << i;
            }
        }
    }
}

// Drives one user connection through eight refused reconnections and checks the wait each decision
// carries: 1 s after the drop, then doubled per refusal, with 32 doubled to 64 held at 60, where
// the wait stays.
TEST(ConnectionPolicy, WaitsGrowToAMinuteAndTheDecisionCarriesThem) {
    ConnectionPolicy policy;
    // This is the same start as UserConnection: the user connects without roaming, and the manual
    // attempt comes up.
    policy.UserConnects(kReconnect, false);
    policy.AttemptStarts(false);
    policy.ConnectionUp();
    const int expected[] = {1, 2, 4, 8, 16, 32, 60, 60};
    // The drop gives the first wait; each pass of the loop checks the current wait and then
    // produces the next one through a refused automatic attempt.
    PolicyDecision decision = policy.ConnectionEnded(kReconnect, false);
    for (int i = 0; i < 8; ++i) {
        ASSERT_EQ(decision.action, PolicyAction::Wait) << i;
        EXPECT_EQ(decision.waitSeconds, expected[i]) << i;
        // Waiting must be true whenever the last decision was a Wait that has not yet ended.
        EXPECT_TRUE(policy.Waiting());
        // The wait's end must give an attempt, since the settings reconnect and the flag says not
        // roaming; ASSERT stops the loop otherwise, as the later checks would mean nothing.
        ASSERT_EQ(policy.WaitOver(kReconnect, false).action, PolicyAction::ConnectNow);
        policy.AttemptStarts(true);
        // kNoAnswer does not end reconnecting, so the refusal yields the next, longer wait; the
        // decision after the eighth pass is not checked.
        decision = policy.AttemptRefused(kNoAnswer);
    }
}

}  // namespace
