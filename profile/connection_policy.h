// SPDX-License-Identifier: GPL-2.0-or-later
// When a front end connects, waits, asks or gives up: the rules for
// reconnecting after a dropped call, for roaming, for connecting once the
// card is ready, and for sleep and wake-up, in one place and without any
// window. The front end feeds in what the library reports and what the user
// wants; each input answers with one decision, which the front end carries
// out (and logs with PolicyLine). The user's settings are passed in at each
// input, so a change takes effect at once. Not thread-safe: one thread
// feeds it.
#pragma once

#include <string>

#include "profile/connection_settings.h"

enum class PolicyAction {
    Nothing,          // nothing changes
    ConnectNow,       // start an attempt now
    Wait,             // wait waitSeconds, then report WaitOver
    AskAboutRoaming,  // ask the user, then report RoamingAnswered
    Stop,             // no attempt and no wait: end any wait that runs
};

struct PolicyDecision {
    PolicyAction action = PolicyAction::Nothing;
    int waitSeconds = 0;  // with Wait
    std::string reason;   // why, in words, for the log
    // Whether the user is to see the failure that led here (a failed
    // attempt the user started, a failure no later attempt can mend).
    bool showFailure = false;
};

// The log line for a decision ("Policy: reconnect in 5 s"); "" for Nothing.
std::string PolicyLine(const PolicyDecision& decision);

class ConnectionPolicy {
  public:
    // ---- The user's wishes ----------------------------------------------
    // The user asks to connect; roaming: the card is registered roaming.
    PolicyDecision UserConnects(const ConnectionSettings& settings, bool roaming);
    // The answer to the roaming question.
    PolicyDecision RoamingAnswered(bool connectAnyway);
    // The user ends the connection, the attempt or the wait.
    PolicyDecision UserDisconnects();
    // The program is closing: nothing more is attempted.
    PolicyDecision Closing();

    // ---- Attempts and the library's reports ------------------------------
    // The front end calls the library's Connect now.
    void AttemptStarts(bool automatic);
    // That call was refused at once (no state change follows).
    PolicyDecision AttemptRefused(int resultCode);
    // The library reported a connection error.
    PolicyDecision ConnectionError(int resultCode);
    // The connection came up.
    PolicyDecision ConnectionUp();
    // The connection ended (Disconnected after another state).
    PolicyDecision ConnectionEnded(const ConnectionSettings& settings, bool roaming);
    // The registration changed. ready: the card is set up and registered;
    // disconnected: no connection or attempt is under way.
    PolicyDecision RegistrationChanged(const ConnectionSettings& settings, bool ready, bool roaming,
                                       bool disconnected);
    // The card went away.
    PolicyDecision CardGone();
    // The wait of the last Wait decision is over.
    PolicyDecision WaitOver(const ConnectionSettings& settings, bool roaming);

    // ---- Sleep -----------------------------------------------------------
    // The machine is going to sleep: the connection ends and nothing is
    // attempted until Resumed.
    PolicyDecision Sleeping();
    // The machine woke up: what sleep ended is made again, when wanted.
    PolicyDecision Resumed(const ConnectionSettings& settings);

    // A connection is wanted (an attempt, a connection or a wait).
    bool Wanted() const { return phase_ != Phase::Idle; }
    bool Waiting() const { return phase_ == Phase::Waiting; }
    // The number of waits since the connection was last up.
    int Waits() const { return waits_; }

  private:
    enum class Phase { Idle, Attempt, Up, Waiting };
    PolicyDecision NextWait(const std::string& reason);
    PolicyDecision GiveUp(const std::string& reason, bool showFailure = false);

    Phase phase_ = Phase::Idle;
    bool automatic_ = false;
    bool readyConnectDone_ = false;
    bool sleptWhileWanted_ = false;
    int waits_ = 0;
    // Why nothing is wanted, for the decision when a connection ends.
    std::string idleReason_ = "no connection was asked for";
};
