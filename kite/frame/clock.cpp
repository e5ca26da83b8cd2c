// SPDX-License-Identifier: LGPL-2.1-or-later
#include "kite/frame/clock.h"

#include <sys/time.h>

#include "kite/frame/result.h"

std::uint32_t KtMilliseconds() {
    timeval now{};
    if (gettimeofday(&now, nullptr) != 0) KtThrowErrno();
    // The 64-bit millisecond count is cut to 32 bits, so the value wraps about every 49.7 days.
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(now.tv_sec) * 1000u +
                                      static_cast<std::uint64_t>(now.tv_usec) / 1000u);
}

// For example, 1500 ms becomes tv_sec 1 and tv_nsec 500000000.
timespec KtSleepRequest(unsigned ms) {
    timespec request{};
    request.tv_sec = ms / 1000;
    request.tv_nsec = static_cast<long>(ms % 1000) * 1000000L;
    return request;
}

void KtSleep(unsigned ms) {
    const timespec request = KtSleepRequest(ms);
    nanosleep(&request, nullptr);
}

// One carry is enough because the added nanoseconds stay below one second. A tv_nsec of 900000000
// plus 300 ms gives 1200000000, which becomes one more second and 200000000.
timespec KtDeadlineAfter(const timespec& now, int timeoutMs) {
    timespec deadline = now;
    deadline.tv_sec += timeoutMs / 1000;
    deadline.tv_nsec += static_cast<long>(timeoutMs % 1000) * 1000000L;
    if (deadline.tv_nsec >= 1000000000L) {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= 1000000000L;
    }
    return deadline;
}
