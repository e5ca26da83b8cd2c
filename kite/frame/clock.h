// SPDX-License-Identifier: LGPL-2.1-or-later
// Millisecond clock and sleep.
#pragma once

#include <cstdint>
#include <ctime>

// Wall-clock milliseconds modulo 2^32; compare with unsigned subtraction.
std::uint32_t KtMilliseconds();

// Sleeps once; an interrupted sleep is not resumed.
void KtSleep(unsigned ms);

// The nanosleep request KtSleep makes for ms.
timespec KtSleepRequest(unsigned ms);

// The absolute deadline "now + timeoutMs" on the real-time clock.
timespec KtDeadlineAfter(const timespec& now, int timeoutMs);
