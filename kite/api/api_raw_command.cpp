// SPDX-License-Identifier: LGPL-2.1-or-later
// KtSendAtCommand: a raw command for the application, through the same
// command layer every operation uses.
#include "kite/device/device.h"
#include "kite/frame/api_call.h"
#include "kite/frame/library.h"
#include "kite/kite.h"

KtResult KtSendAtCommand(const char* command, int timeoutMs, char* answer, unsigned answerSize) {
    return KtLockedCall([&] {
        GSM::Device& device = GSM::TheDevice();
        if (!KtLibraryInitialized()) return KtErrorNotInitialized;
        if (device.GetDeviceState() <= GSM::NotFound || device.IsExiting()) {
            return KtErrorDeviceNotAvailable;
        }
        if (answer != nullptr && answerSize < 2) return KtErrorInvalidArgument;
        return device.SendRawCommand(command, timeoutMs, answer, answerSize);
    });
}
