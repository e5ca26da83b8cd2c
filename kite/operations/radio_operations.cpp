// SPDX-License-Identifier: LGPL-2.1-or-later
// Whether the radio is on: the card's air-interface switch ("_OAIR") and the
// standard phone functionality ("+CFUN"). The setters wait until the
// packet-switched registration has followed the change.
#include "kite/device/device.h"
#include "kite/frame/api_call.h"
#include "kite/frame/clock.h"
#include "kite/frame/library.h"
#include "kite/frame/log.h"
#include "kite/kite.h"
#include "kite/operations/sim_status_values.h"

namespace {

using GSM::Device;
using GSM::GuardFull;
using GSM::SendModeNormal;
using GSM::TheDevice;

// The radio states the getters report.
constexpr int kRadioUndetermined = 0;
constexpr int kRadioOn = 1;
constexpr int kRadioOff = 2;
static_assert(kRadioUndetermined == KtRadioUndetermined && kRadioOn == KtRadioOn &&
                  kRadioOff == KtRadioOff,
              "public radio states");

// The air-interface value: bit 0 set means off; bit 1 survives switching on.
constexpr int kAirOffBit = 1;
constexpr int kAirKeptBit = 2;

constexpr int kRadioWaitAttempts = 300;
constexpr unsigned kRadioWaitPauseMs = 100;

void RequireAirInterface(Device& device) {
    const GSM::CardFacts card = device.Card();
    if (!GSM::IsAirInterfaceCapable(card) || GSM::IsPlatform3(card)) {
        KtThrow(KtErrorNotSupported);
    }
}

int ReadAirInterfaceValue(Device& device, int timeoutSeconds) {
    int value = 0;
    device.SetTimeoutSeconds(timeoutSeconds);
    device.AppendText("AT_OAIR?");
    device.Send(SendModeNormal);
    device.Expect("_OAIR:");
    device.ReadInt(value);
    device.End();
    return value;
}

// The registration change this wait looks for is applied on the Communicator
// thread, whose own card queries (the HSDPA poll, the EDGE and roaming
// checks) take the interface lock first. Holding the lock through the pause
// would stall them, and the change queued behind them, until the wait gives
// up; so the pause lets the lock go. Both radio commands have finished by
// then.
void PauseWithoutInterfaceLock(unsigned ms) {
    RecursiveMutex& lock = KtInterfaceLock();
    lock.Unlock();
    KtSleep(ms);
    lock.Lock();
}

bool RadioHasFollowed(Device& device, int on) {
    const int state = device.GetPacketSwitchedState();
    if (on) return state == GSM::Registering || GSM::IsRegistered(state);
    return state == GSM::NotRegistered;
}

// Registration follows a radio change on its own time: the card reports it,
// the receiver thread stores it. Without a ready SIM the card never
// registers, so switching on does not wait then. The outcome only shows in
// the log.
void WaitForRadioState(Device& device, int on) {
    if (on) {
        try {
            const GSM::SimStatusValues sim = GSM::ReadSimStatusValues(device);
            if (sim.values[0] != 1 || sim.values[2] != 1) {
                KtLog(KtLogInfo,
                      "Kt: No wait for radio state change is necessary since SIM is "
                      "not ready");
                return;
            }
        } catch (KtResult code) {
            KtLog(KtLogError,
                  "Kt: Could not determine SIM state (0x%x), blindly waiting for radio state "
                  "change...",
                  static_cast<unsigned>(code));
        }
    }
    for (int attempt = 0; attempt < kRadioWaitAttempts; ++attempt) {
        if (device.GetDeviceState() != GSM::Initialized || KtDeviceGoingDown()) return;
        if (RadioHasFollowed(device, on)) return;
        PauseWithoutInterfaceLock(kRadioWaitPauseMs);
    }
    KtLog(KtLogWarning, "Kt: Radio state did not seem to change in 30 seconds, giving up...");
}

}  // namespace

KtResult KtGetAirInterfaceMode(int* out) {
    return KtLockedCall([&] {
        Device& device = TheDevice();
        device.RequireGuard(GuardFull);
        if (out == nullptr) KtThrow(KtErrorInvalidArgument);
        RequireAirInterface(device);
        const int value = ReadAirInterfaceValue(device, 15);
        *out = (value & kAirOffBit) != 0 ? kRadioOff : kRadioOn;
        return KtSuccess;
    });
}

// on is a flag: any value but 0 switches the radio on.
KtResult KtSetAirInterfaceMode(int on) {
    return KtLockedCall([&] {
        Device& device = TheDevice();
        device.RequireGuard(GuardFull);
        RequireAirInterface(device);
        const int value = ReadAirInterfaceValue(device, 5);
        const int next = on != 0 ? (value & kAirKeptBit) : (value | kAirOffBit);
        device.SetTimeoutSeconds(5);
        device.AppendText("AT_OAIR=");
        device.AppendInt(next);
        device.Send(SendModeNormal);
        device.End();
        WaitForRadioState(device, on != 0);
        return KtSuccess;
    });
}

KtResult KtGetPhoneFunctionality(int* out) {
    return KtLockedCall([&] {
        Device& device = TheDevice();
        device.RequireGuard(GuardFull);
        if (out == nullptr) KtThrow(KtErrorInvalidArgument);
        int functionality = 0;
        device.SetTimeoutSeconds(5);
        device.AppendText("AT+CFUN?");
        device.Send(SendModeNormal);
        device.Expect("+CFUN:");
        device.ReadInt(functionality);
        device.End();
        // 1 is full functionality, 4 the radio off; anything else (such as
        // minimum functionality) is neither in this library's terms.
        *out = functionality == 4 ? kRadioOff : functionality == 1 ? kRadioOn : kRadioUndetermined;
        return KtSuccess;
    });
}

KtResult KtSetPhoneFunctionality(int on) {
    return KtLockedCall([&] {
        Device& device = TheDevice();
        device.RequireGuard(GuardFull);
        device.SetTimeoutSeconds(10);
        device.AppendText(on != 0 ? "AT+CFUN=1" : "AT+CFUN=4");
        device.Send(SendModeNormal);
        device.End();
        WaitForRadioState(device, on != 0);
        return KtSuccess;
    });
}
