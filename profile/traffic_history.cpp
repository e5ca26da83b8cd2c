// SPDX-License-Identifier: GPL-2.0-or-later
#include "profile/traffic_history.h"

#include <algorithm>
#include <cstdio>

// Assigning a fresh object clears the carried counts and the rates too, so the totals restart at
// zero.
void TrafficHistory::Reset() {
    *this = TrafficHistory();
}

void TrafficHistory::Add(double seconds, std::uint64_t received, std::uint64_t sent) {
    // The first sample, or a sample in which either counter went back, sets a new base and adds no
    // rate.
    if (!started_ || received < received_ || sent < sent_) {
        // What was counted so far stays counted.
        carriedReceived_ = started_ ? ReceivedSinceStart() : 0;
        carriedSent_ = started_ ? SentSinceStart() : 0;
        started_ = true;
        baseReceived_ = received;
        baseSent_ = sent;
        received_ = received;
        sent_ = sent;
        lastSeconds_ = seconds;
        return;
    }
    const double elapsed = seconds - lastSeconds_;
    // A sample that is not later than the last one is dropped whole, so its bytes count in the
    // next rate.
    if (elapsed <= 0) return;
    TrafficRate rate;
    // 3000 more bytes over 2 seconds give 1500 per second.
    rate.receivedPerSecond = static_cast<double>(received - received_) / elapsed;
    rate.sentPerSecond = static_cast<double>(sent - sent_) / elapsed;
    rates_.push_back(rate);
    while (rates_.size() > kKeptRates) rates_.pop_front();
    received_ = received;
    sent_ = sent;
    lastSeconds_ = seconds;
}

double TrafficHistory::Peak() const {
    double peak = 0;
    for (const TrafficRate& r : rates_) {
        peak = std::max(peak, std::max(r.receivedPerSecond, r.sentPerSecond));
    }
    return peak;
}

std::string ByteText(double bytes) {
    static const char* const units[] = {"B", "KiB", "MiB", "GiB", "TiB"};
    int unit = 0;
    // Divides while the value is 1024 or more, stopping at TiB. 1536 gives "1.5 KiB", and 1023
    // stays "1023 B".
    while (bytes >= 1024 && unit < 4) {
        bytes /= 1024;
        ++unit;
    }
    char text[32];
    if (unit == 0) {
        std::snprintf(text, sizeof text, "%.0f B", bytes);
    } else {
        std::snprintf(text, sizeof text, "%.1f %s", bytes, units[unit]);
    }
    return text;
}

// Hours do not wrap at 24: 90000 seconds gives "25:00:00". Negative input shows as "0:00:00".
std::string DurationText(long long seconds) {
    if (seconds < 0) seconds = 0;
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60,
                  seconds % 60);
    return text;
}
