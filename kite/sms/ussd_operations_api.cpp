// SPDX-License-Identifier: LGPL-2.1-or-later
// The public USSD functions: the interface lock for the whole run (the wait
// for the reply included, so no other command slips into the session), the
// full operation guard, the argument checks, then the operation.
#include "kite/device/device.h"
#include "kite/frame/api_call.h"
#include "kite/kite.h"
#include "kite/sms/ussd_operations.h"

namespace {

template <typename Body>
KtResult Guarded(Body&& body) {
    return KtLockedCall([&] {
        GSM::Device& device = GSM::TheDevice();
        device.RequireGuard(GSM::GuardFull);
        body(device);
        return KtSuccess;
    });
}

}  // namespace

KtResult KtSendUssd(const char* code, UssdReply* reply) {
    return Guarded([&](GSM::Device& device) {
        if (reply == nullptr) KtThrow(KtErrorInvalidArgument);
        GSM::CheckUssdCode(code);
        GSM::SendUssd(device, code, *reply);
    });
}

KtResult KtAnswerUssd(const char* text, UssdReply* reply) {
    return Guarded([&](GSM::Device& device) {
        if (reply == nullptr) KtThrow(KtErrorInvalidArgument);
        GSM::CheckUssdAnswer(text);
        GSM::SendUssd(device, text, *reply);
    });
}

KtResult KtCancelUssd() {
    return Guarded([](GSM::Device& device) { GSM::CancelUssd(device); });
}
