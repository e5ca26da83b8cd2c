// SPDX-License-Identifier: GPL-2.0-or-later
#include "profile/reconnect_schedule.h"

#include <gtest/gtest.h>

#include "kite/frame/result.h"

TEST(ReconnectSchedule, DoublesUpToAMinute) {
    // The wait starts at 1 second and doubles with each attempt. At attempt 6 the doubled value
    // would be 64, so it is held at 60 from then on.
    const int expected[] = {1, 2, 4, 8, 16, 32, 60, 60, 60};
    for (int attempt = 0; attempt < 9; ++attempt) {
        EXPECT_EQ(ReconnectWaitSeconds(attempt), expected[attempt]) << attempt;
    }
    // A negative attempt gets the first wait. A million attempts must still give the 60-second
    // cap, not a value wrapped by repeated doubling.
    EXPECT_EQ(ReconnectWaitSeconds(-1), 1);
    EXPECT_EQ(ReconnectWaitSeconds(1000000), 60);
}

TEST(ReconnectSchedule, PinAndAuthenticationFailuresEndIt) {
    struct Case {
        KtResult code;
        bool ends;
    };
    // Only the four CME codes 11, 12, 16 and 149 stop reconnecting. CME 30, a lost connection, a
    // busy port and success all let it continue.
    for (const Case& c :
         {Case{KtCmeError(11), true}, Case{KtCmeError(12), true}, Case{KtCmeError(16), true},
          Case{KtCmeError(149), true}, Case{KtCmeError(30), false},
          Case{KtErrorConnectionLost, false}, Case{KtErrorPortBusy, false}, Case{0, false}}) {
        EXPECT_EQ(EndsReconnecting(c.code), c.ends) << std::hex << c.code;
    }
}

// Waiting does not put the user into the helper's group or give the helper
// its capability.
TEST(ReconnectSchedule, HelperFaultsEndIt) {
    for (KtResult code :
         {KtErrorHelperMissing, KtErrorHelperNotPermitted, KtErrorHelperNoCapability}) {
        EXPECT_TRUE(EndsReconnecting(code)) << std::hex << code;
    }
    // A failed system command keeps reconnecting, unlike the helper faults above.
    EXPECT_FALSE(EndsReconnecting(KtErrorSystemCommandFailed));
}
