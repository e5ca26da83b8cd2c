// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/reconnect_timer.h"

#include "profile/reconnect_schedule.h"

ReconnectTimer::ReconnectTimer(Attempt attempt, Countdown countdown)
    : attemptFn_(std::move(attempt)), countdown_(std::move(countdown)), timer_(this) {
    Bind(wxEVT_TIMER, &ReconnectTimer::OnTick, this);
}

ReconnectTimer::~ReconnectTimer() {
    timer_.Stop();
}

void ReconnectTimer::Schedule() {
    secondsLeft_ = ReconnectWaitSeconds(attempt_);
    ++attempt_;
    countdown_(secondsLeft_);
    timer_.Start(1000);
}

void ReconnectTimer::Stop() {
    timer_.Stop();
    attempt_ = 0;
    secondsLeft_ = 0;
}

void ReconnectTimer::Connected() {
    attempt_ = 0;
}

void ReconnectTimer::OnTick(wxTimerEvent&) {
    if (--secondsLeft_ > 0) {
        countdown_(secondsLeft_);
        return;
    }
    timer_.Stop();
    attemptFn_();
}
