// SPDX-License-Identifier: GPL-2.0-or-later
// The wait before an automatic reconnect: counts the seconds down once a
// second (so the status line can show them) and then asks for the attempt.
// How long to wait is the connection policy's decision. GUI thread only.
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

    // Starts a wait of this many seconds (shows its full length at once).
    void Start(int seconds);
    // Ends a wait at once.
    void Stop();
    bool Waiting() const { return timer_.IsRunning(); }
    int SecondsLeft() const { return secondsLeft_; }

  private:
    void OnTick(wxTimerEvent& event);

    Attempt attemptFn_;
    Countdown countdown_;
    wxTimer timer_;
    int secondsLeft_ = 0;
};
