// SPDX-License-Identifier: LGPL-2.1-or-later
#include "kite/operations/sim_status_values.h"

#include "kite/device/device.h"

namespace GSM {

SimStatusValues ReadSimStatusValues(Device& device) {
    SimStatusValues status;
    device.SetTimeoutSeconds(10);
    device.AppendText("AT_OBLS");
    device.Send(SendModeNormal);
    // Each value must follow in order with its comma; a reply that breaks this pattern throws, so
    // a status is returned only when all three values were read.
    device.Expect("_OBLS:");
    device.ReadInt(status.values[0]);
    device.ExpectChar(',');
    device.ReadInt(status.values[1]);
    device.ExpectChar(',');
    device.ReadInt(status.values[2]);
    device.End();
    return status;
}

}  // namespace GSM
