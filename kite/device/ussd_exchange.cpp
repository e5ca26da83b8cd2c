// SPDX-License-Identifier: LGPL-2.1-or-later
#include "kite/device/ussd_exchange.h"

#include "kite/frame/api_call.h"
#include "kite/frame/clock.h"
#include "kite/frame/result.h"

namespace GSM {

namespace {

// A device that goes down never sends the reply: the wait looks at that
// this often instead of sitting out the whole budget.
constexpr int kCheckMs = 200;

}  // namespace

// The event is auto-reset and starts unsignalled, so one Set is consumed by the one Wait it wakes.
UssdExchange::UssdExchange() {
    arrived_.Create(0, 0);
}

void UssdExchange::Begin() {
    ScopedLock lock(mutex_);
    waiting_ = 1;
    received_ = 0;
    // The old report and any Set left by an earlier exchange are cleared, so Await cannot wake on
    // a stale signal.
    report_ = UssdReport();
    arrived_.Reset();
}

void UssdExchange::Abandon() {
    ScopedLock lock(mutex_);
    waiting_ = 0;
    received_ = 0;
}

int UssdExchange::Offer(const UssdReport& report) {
    ScopedLock lock(mutex_);
    // With no request waiting, or with a reply already taken, this returns 0 and HandleUssd posts
    // the report as a notification; only the first reply reaches the request.
    if (!waiting_ || received_) return 0;
    report_.status = report.status;
    report_.hasText = report.hasText;
    report_.text.Assign(report.text.CStr());
    report_.dcs = report.dcs;
    received_ = 1;
    arrived_.Set();
    return 1;
}

UssdReport UssdExchange::Await(int timeoutMs) {
    const std::uint32_t start = KtMilliseconds();
    for (;;) {
        {
            ScopedLock lock(mutex_);
            if (received_) {
                UssdReport report;
                report.status = report_.status;
                report.hasText = report_.hasText;
                report.text.Assign(report_.text.CStr());
                report.dcs = report_.dcs;
                waiting_ = 0;
                received_ = 0;
                return report;
            }
        }
        // Unsigned subtraction stays correct across the clock's wrap: start 4294967000 and now 200
        // give spent 496.
        const std::uint32_t spent = KtMilliseconds() - start;
        if (KtDeviceGoingDown() || spent >= static_cast<std::uint32_t>(timeoutMs)) {
            // The exchange is closed before throwing, so a reply that comes later becomes a
            // notification.
            Abandon();
            KtThrow(KtErrorAnswerTimeout);
        }
        const std::uint32_t left = static_cast<std::uint32_t>(timeoutMs) - spent;
        // Each wait lasts at most 200 ms, so shutdown is noticed. With timeoutMs 30000 and spent
        // 29900 it waits 100 ms. The loop rechecks received_ under the lock rather than trusting
        // Wait's result.
        arrived_.Wait(left < kCheckMs ? static_cast<int>(left) : kCheckMs);
    }
}

}  // namespace GSM
