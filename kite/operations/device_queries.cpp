// SPDX-License-Identifier: LGPL-2.1-or-later
#include "kite/device/device_queries.h"

#include "kite/device/device.h"
#include "kite/frame/api_call.h"
#include "kite/operations/operator_answers.h"

namespace GSM {

namespace {

// Runs body under the interface lock; throws its failure on.
template <typename Body>
void Locked(Body&& body) {
    // KtLockedCall returns a failure of body as a negative rc, and that rc is thrown again, so
    // these queries can return plain values.
    const KtResult rc = KtLockedCall([&] {
        body();
        return KtSuccess;
    });
    if (rc < 0) KtThrow(rc);
}

}  // namespace

// +COPS: <mode>,<format>,"<oper>"   (platform 3: <oper> without quotes)
int QueryOperatorCode(Device& device) {
    int code = 0;
    // This query runs under KtBusyRetryCall instead of Locked and rethrows a negative result
    // itself.
    const KtResult rc = KtBusyRetryCall([&] {
        device.RequireGuard(GuardBasic);
        device.SetTimeoutSeconds(10);
        // "AT+COPS=3,2" sets the numeric operator format ahead of the query, so the answer carries
        // the code and not a name.
        device.AppendText("AT+COPS=3,2;+COPS?");
        device.Send(SendModeNormal);
        code = ReadOperatorCode(device, IsPlatform3(device.Card()));
        // SkipLine moves past what remains of the +COPS line before End runs.
        device.SkipLine();
        device.End();
        return KtSuccess;
    });
    if (rc < 0) KtThrow(rc);
    return code;
}

int QueryEdgeState(Device& device) {
    Locked([&] {
        device.RequireGuard(GuardFull);
        device.SetTimeoutSeconds(3);
        device.AppendText("AT_OCTI?");
        device.Send(SendModeNormal);
        device.End();
    });
    // Nothing of the answer is parsed here; the result comes from GetEdgeState, which is called
    // after the lock is released.
    return device.GetEdgeState();
}

// _OWCTI: <cell type>
int QueryHsdpaState(Device& device) {
    int cellType = 0;
    Locked([&] {
        device.RequireGuard(GuardFull);
        device.SetTimeoutSeconds(3);
        device.AppendText("AT_OWCTI?");
        device.Send(SendModeNormal);
        device.Expect("_OWCTI:");
        device.ReadInt(cellType);
        device.SkipLine();
        device.End();
    });
    // A cell type of 2 or more gives 1 and anything lower gives 0, so "_OWCTI: 3" gives 1.
    return cellType >= 2 ? 1 : 0;
}

// _OWANCALL: <call>,<state>   (one line per call)
int QueryWanCallState(Device& device, int call) {
    int state = 0;
    Locked([&] {
        device.RequireGuard(GuardFull);
        device.AppendText("AT_OWANCALL?");
        device.Send(SendModeNormal);
        // Lines are read until the final result. If several lines name the same call, the last one
        // wins, and a call that is never listed leaves state at 0.
        while (!device.HasFinal()) {
            int number = 0;
            int value = 0;
            device.Expect("_OWANCALL: ");
            device.ReadInt(number);
            device.ExpectChar(',');
            device.ReadInt(value);
            if (number == call) state = value;
            device.SkipLine();
        }
        device.End();
    });
    return state;
}

}  // namespace GSM
