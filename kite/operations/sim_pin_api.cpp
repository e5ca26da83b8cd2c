// SPDX-License-Identifier: LGPL-2.1-or-later
// The public SIM, PIN and lock functions: the interface lock, the full
// guard, the argument checks, then the operation.
#include "kite/device/device.h"
#include "kite/frame/api_call.h"
#include "kite/kite.h"
#include "kite/operations/sim_pin.h"
#include "kite/operations/sim_pin_text.h"

namespace {

using GSM::Device;
using GSM::TheDevice;

// The interface lock and the full guard around an operation.
template <typename Body>
KtResult Guarded(Body&& body) {
    // The guard is checked before body runs, so a card that is not fully ready fails before any
    // argument is looked at or any command is sent; a throw from the guard or from body skips the
    // KtSuccess return.
    return KtLockedCall([&] {
        Device& device = TheDevice();
        device.RequireGuard(GSM::GuardFull);
        body(device);
        return KtSuccess;
    });
}

// A null output pointer throws KtErrorInvalidArgument before the card is asked anything.
void RequireOutput(const void* out) {
    if (out == nullptr) KtThrow(KtErrorInvalidArgument);
}

// A size below 2 leaves no room for one character and its terminator, so it is refused like a null
// buffer.
void RequireBuffer(const char* buffer, unsigned size) {
    if (buffer == nullptr || size < 2) KtThrow(KtErrorInvalidArgument);
}

}  // namespace

KtResult KtGetPinState(int* out) {
    return Guarded([&](Device& device) {
        // The check sits inside the guarded body, so when the card is not ready, a null out
        // reports the guard's failure instead.
        RequireOutput(out);
        *out = GSM::ReadPinState(device);
    });
}

KtResult KtEnterPin(const char* pin) {
    return Guarded([&](Device& device) {
        GSM::RequirePin(pin);
        GSM::EnterPin(device, pin);
    });
}

KtResult KtEnterPuk(const char* puk, const char* newPin) {
    return Guarded([&](Device& device) {
        // Both secrets are checked before anything is sent: the PUK must be exactly 8 digits and
        // the new PIN 4 to 8.
        GSM::RequirePuk(puk);
        GSM::RequirePin(newPin);
        GSM::EnterPuk(device, puk, newPin);
    });
}

KtResult KtChangePin(const char* oldPin, const char* newPin) {
    return Guarded([&](Device& device) {
        GSM::RequirePin(oldPin);
        GSM::RequirePin(newPin);
        GSM::ChangePin(device, oldPin, newPin);
    });
}

// Only the PIN is checked; enable is handed on as given.
KtResult KtSetPinLock(int enable, const char* pin) {
    return Guarded([&](Device& device) {
        GSM::RequirePin(pin);
        GSM::SetPinLock(device, enable, pin);
    });
}

KtResult KtGetPinLockState(int* out) {
    return Guarded([&](Device& device) {
        RequireOutput(out);
        *out = GSM::ReadPinLockState(device);
    });
}

KtResult KtGetPinRetryCounters(int* first, int* second) {
    return Guarded([&](Device& device) {
        // Both pointers are checked before the command goes out.
        RequireOutput(first);
        RequireOutput(second);
        GSM::ReadPinRetryCounters(device, first, second);
    });
}

KtResult KtGetImsi(char* buffer, unsigned size) {
    return Guarded([&](Device& device) {
        RequireBuffer(buffer, size);
        GSM::ReadImsi(device, buffer, size);
    });
}

KtResult KtGetIccid(char* buffer, unsigned size) {
    return Guarded([&](Device& device) {
        RequireBuffer(buffer, size);
        GSM::ReadIccid(device, buffer, size);
    });
}

KtResult KtExecuteOsudl() {
    return Guarded([&](Device& device) { GSM::ExecuteOsudl(device); });
}

KtResult KtQueryOsrls(int* out) {
    return Guarded([&](Device& device) {
        RequireOutput(out);
        *out = GSM::QueryOsrls(device);
    });
}
