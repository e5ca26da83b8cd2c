// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/reconnect_timer.h"

ReconnectTimer::ReconnectTimer(Attempt attempt, Countdown countdown)
    : attemptFn_(std::move(attempt)), countdown_(std::move(countdown)), timer_(this) {
    // The timer's owner is this handler, so each tick arrives here.
    Bind(wxEVT_TIMER, &ReconnectTimer::OnTick, this);
}

ReconnectTimer::~ReconnectTimer() {
    timer_.Stop();
}

void ReconnectTimer::Start(int seconds) {
    secondsLeft_ = seconds;
    countdown_(secondsLeft_);
    timer_.Start(1000);
}

void ReconnectTimer::Stop() {
    timer_.Stop();
    secondsLeft_ = 0;
}

void ReconnectTimer::OnTick(wxTimerEvent&) {
    // Start(3) shows 3 at once, then 2 and 1 on the next ticks; the third tick reaches 0, stops
    // the timer and asks for the attempt. A count of 0 or less gives the attempt on the first
    // tick.
    if (--secondsLeft_ > 0) {
        countdown_(secondsLeft_);
        return;
    }
    timer_.Stop();
    attemptFn_();
}
