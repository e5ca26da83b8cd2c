// SPDX-License-Identifier: GPL-2.0-or-later
#include "profile/reconnect_schedule.h"

#include <initializer_list>

#include "kite/frame/result.h"

int ReconnectWaitSeconds(int attempt) {
    if (attempt < 0) attempt = 0;
    int wait = 1;
    for (int i = 0; i < attempt && wait < kReconnectMaxWaitSeconds; ++i) wait *= 2;
    return wait < kReconnectMaxWaitSeconds ? wait : kReconnectMaxWaitSeconds;
}

bool EndsReconnecting(int resultCode) {
    // 27.007 +CME ERROR: 11 SIM PIN, 12 SIM PUK, 16 wrong password, 17 SIM
    // PIN2, 18 SIM PUK2, 149 PDP authentication failure.
    for (const int cme : {11, 12, 16, 17, 18, 149}) {
        if (resultCode == KtCmeError(cme)) return true;
    }
    return NeedsTheHostChanged(resultCode);
}

bool NeedsTheHostChanged(int resultCode) {
    // The network helper cannot work for this user until someone changes
    // the host's setup.
    return resultCode == KtErrorHelperMissing || resultCode == KtErrorHelperNotPermitted ||
           resultCode == KtErrorHelperNoCapability;
}
