// SPDX-License-Identifier: GPL-2.0-or-later
// The interface's byte counters sampled once a second, turned into the
// figures a details view shows: bytes since the connection came up, the
// current receive and send rates, and the rates of the last two minutes for
// a graph.
#pragma once

#include <cstdint>
#include <deque>
#include <string>

struct TrafficRate {
    double receivedPerSecond = 0;
    double sentPerSecond = 0;
};

class TrafficHistory {
  public:
    static constexpr size_t kKeptRates = 120;

    // Forgets everything; the next sample is the new start.
    void Reset();
    // A sample of the counters at `seconds` on a steady clock. Counters that
    // went backwards (the interface was made anew) start a new base.
    void Add(double seconds, std::uint64_t received, std::uint64_t sent);

    std::uint64_t ReceivedSinceStart() const {
        return carriedReceived_ + received_ - baseReceived_;
    }
    std::uint64_t SentSinceStart() const { return carriedSent_ + sent_ - baseSent_; }
    TrafficRate Current() const { return rates_.empty() ? TrafficRate() : rates_.back(); }
    // Oldest first, at most kKeptRates.
    const std::deque<TrafficRate>& Rates() const { return rates_; }
    // The largest rate kept, either direction (0 when none).
    double Peak() const;

  private:
    bool started_ = false;
    double lastSeconds_ = 0;
    std::uint64_t baseReceived_ = 0, baseSent_ = 0;
    // Counted before the counters last started again.
    std::uint64_t carriedReceived_ = 0, carriedSent_ = 0;
    std::uint64_t received_ = 0, sent_ = 0;
    std::deque<TrafficRate> rates_;
};

// "1.5 KiB", "12 B", "3.2 MiB".
std::string ByteText(double bytes);
// "0:02:05" for 125 seconds.
std::string DurationText(long long seconds);
