// SPDX-License-Identifier: GPL-2.0-or-later
// The wait before an automatic reconnect: counts the seconds down once a
// second (so the status line can show them) and then asks for the attempt.
// Waits follow the reconnect schedule: 1, 2, 4 ... 60 s, growing with each
// attempt that did not end connected. GUI thread only.
#pragma once

#include <wx/event.h>
#include <wx/timer.h>

#include <functional>

class ReconnectTimer : public wxEvtHandler {
  public:
    using Attempt = std::function<void()>;
    using Countdown = std::function<void(int secondsLeft)>;
    ReconnectTimer(Attempt attempt, Countdown countdown);
    ~ReconnectTimer() override;

    // Starts the next wait (shows its full length at once).
    void Schedule();
    // Ends a wait at once and starts the schedule afresh.
    void Stop();
    // The connection is up: the next loss starts from the first wait again.
    void Connected();
    bool Waiting() const { return timer_.IsRunning(); }
    int SecondsLeft() const { return secondsLeft_; }
    int AttemptNumber() const { return attempt_; }

  private:
    void OnTick(wxTimerEvent& event);

    Attempt attemptFn_;
    Countdown countdown_;
    wxTimer timer_;
    int attempt_ = 0;
    int secondsLeft_ = 0;
};
