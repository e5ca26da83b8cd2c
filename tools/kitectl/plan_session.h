// SPDX-License-Identifier: GPL-2.0-or-later
// The data plan's side of the connection this kitectl holds: a connection
// is refused while the plan's hard cap holds; once up it is a session in
// the user's database, fed with vyn0's counters, and it ends when the cap is
// reached. A database that cannot be used is a note; the connection goes on.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "store/data_usage.h"
#include "tools/kitectl/output.h"

// The sentence that refuses a connection now, empty when it may go ahead.
std::string PlanCapRefusal();

class PlanSession {
  public:
    void Start(Output& out, bool roaming);
    // Called often; samples once a second. True when the cap is reached.
    bool Tick(Output& out);
    void Stop(Output& out);

  private:
    void Drop(Output& out, const StoreError& error);

    std::unique_ptr<Database> db_;
    std::unique_ptr<SessionMeter> meter_;
    std::chrono::steady_clock::time_point lastSample_;
    std::int64_t lastJudged_ = 0;
};
