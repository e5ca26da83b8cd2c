// SPDX-License-Identifier: LGPL-2.1-or-later
// Voice call control: dial, answer, hang up. Later changes (the far end
// answering or hanging up, a new ring) arrive as the card's reports.
#include "kite/device/device.h"
#include "kite/frame/api_call.h"
#include "kite/kite.h"
#include "kite/operations/dial_number.h"

namespace {

using GSM::Device;
using GSM::GuardFull;
using GSM::SendModeNormal;
using GSM::TheDevice;

// The guard, then voice support.
Device& RequireVoice() {
    Device& device = TheDevice();
    device.RequireGuard(GuardFull);
    if (!device.IsVoiceSupported()) KtThrow(KtErrorVoiceNotSupported);
    return device;
}

// A failed command leaves the voice state as it was.
void RunVoiceCommand(Device& device, int timeoutSeconds, int nextState) {
    device.SetTimeoutSeconds(timeoutSeconds);
    device.Send(SendModeNormal);
    device.End();
    device.SetVoiceState(nextState, 0);
}

}  // namespace

KtResult KtDialCall(const char* number) {
    return KtLockedCall([&] {
        Device& device = RequireVoice();
        if (!GSM::IsDialableNumber(number)) KtThrow(KtErrorInvalidArgument);
        if (device.GetVoiceState() != GSM::VoiceDisconnected) KtThrow(KtErrorCallInProgress);
        device.AppendText("ATD");
        device.AppendText(number);
        device.AppendChar(';');
        RunVoiceCommand(device, 5, GSM::VoiceDialing);
        return KtSuccess;
    });
}

KtResult KtAnswerCall() {
    return KtLockedCall([&] {
        Device& device = RequireVoice();
        if (device.GetVoiceState() != GSM::VoiceRinging) KtThrow(KtErrorNoCall);
        device.AppendText("ATA");
        RunVoiceCommand(device, 3, GSM::VoiceConnected);
        return KtSuccess;
    });
}

KtResult KtHangUpCall() {
    return KtLockedCall([&] {
        Device& device = RequireVoice();
        const int state = device.GetVoiceState();
        if (state != GSM::VoiceDialing && state != GSM::VoiceRinging &&
            state != GSM::VoiceConnected) {
            KtThrow(KtErrorNoCall);
        }
        device.AppendText("ATH");
        RunVoiceCommand(device, 3, GSM::VoiceDisconnected);
        return KtSuccess;
    });
}
