// SPDX-License-Identifier: LGPL-2.1-or-later
// The radio system the card may use ("_OPSYS"). The library passes the mode
// through; what each number means is the card's business.
#include "kite/device/device.h"
#include "kite/frame/api_call.h"
#include "kite/kite.h"

namespace {

using GSM::Device;
using GSM::GuardFull;
using GSM::SendModeNormal;
using GSM::TheDevice;

}  // namespace

// Answers from the device's networkModeSelectable flag; no command is sent to the card.
KtResult KtIsSystemSelectionSupported(int* out) {
    return KtLockedCall([&] {
        Device& device = TheDevice();
        device.RequireGuard(GuardFull);
        if (out == nullptr) KtThrow(KtErrorInvalidArgument);
        *out = device.networkModeSelectable.load();
        return KtSuccess;
    });
}

KtResult KtSetSystemSelection(int mode) {
    return KtBusyRetryCall([&] {
        Device& device = TheDevice();
        device.RequireGuard(GuardFull);
        // With the flag clear nothing is sent; otherwise mode goes out unchecked, so mode 3 sends
        // "AT_OPSYS=3,2".
        if (!device.networkModeSelectable.load()) KtThrow(KtErrorNotSupported);
        // The switch is given 20 seconds, against the query's 5.
        device.SetTimeoutSeconds(20);
        device.AppendText("AT_OPSYS=");
        device.AppendInt(mode);
        device.AppendText(",2");
        device.Send(SendModeNormal);
        device.End();
        return KtSuccess;
    });
}

KtResult KtGetSystemSelection(int* out) {
    return KtBusyRetryCall([&] {
        Device& device = TheDevice();
        device.RequireGuard(GuardFull);
        if (out == nullptr) KtThrow(KtErrorInvalidArgument);
        int mode = 0;
        // A card without the query reports mode 0 and nothing is sent; otherwise the first number
        // after "_OPSYS:" is taken.
        if (GSM::HasSystemSelectionQuery(device.Card())) {
            device.SetTimeoutSeconds(5);
            device.AppendText("AT_OPSYS?");
            device.Send(SendModeNormal);
            device.Expect("_OPSYS:");
            device.ReadInt(mode);
            // Anything after the mode on that line is discarded before the command is finished.
            device.SkipLine();
            device.End();
        }
        *out = mode;
        return KtSuccess;
    });
}
