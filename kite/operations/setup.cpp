// SPDX-License-Identifier: LGPL-2.1-or-later
// The set-up that KtInitDevice runs on a card that detection has opened.
#include "kite/operations/setup.h"

#include <cstdlib>
#include <cstring>

#include "kite/device/device.h"
#include "kite/frame/api_call.h"
#include "kite/frame/clock.h"
#include "kite/frame/log.h"
#include "kite/kite.h"
#include "kite/operations/sim_pin.h"

namespace GSM {

namespace {

constexpr int kProbeAttempts = 3;
constexpr int kProbePauses = 3;
constexpr unsigned kProbePauseMs = 333;

// A command without information lines: send, then the final result.
void Command(Device& device, const char* text, int seconds) {
    device.SetTimeoutSeconds(seconds);
    device.AppendText(text);
    device.Send(SendModeNormal);
    device.End();
}

// The first information line whole, then the final result.
KtString FirstLine(Device& device, const char* text, int seconds) {
    KtString line;
    device.SetTimeoutSeconds(seconds);
    device.AppendText(text);
    device.Send(SendModeNormal);
    device.ReadRest(line);
    device.SkipLine();
    device.End();
    return line;
}

// <prefix> <n>: one integer after the prefix, then the final result.
int QueryInt(Device& device, const char* text, const char* prefix, int seconds) {
    int value = 0;
    device.SetTimeoutSeconds(seconds);
    device.AppendText(text);
    device.Send(SendModeNormal);
    device.Expect(prefix);
    device.ReadInt(value);
    device.SkipLine();
    device.End();
    return value;
}

// Ends a command that an earlier user of the port left half-typed, so that
// the probe is not glued onto it.
void EndLeftoverCommand(Device& device) {
    device.Flush(0);
    device.AppendChar('\r');
    device.Send(SendModeRaw);
}

// "AT" until the card answers. A card that stays silent is given the benefit
// of the doubt after three attempts: the next command tells for sure.
void Probe(Device& device) {
    for (int attempt = 0; attempt < kProbeAttempts; ++attempt) {
        try {
            Command(device, "AT", 2);
            return;
        } catch (KtResult code) {
            if (code == KtErrorDeviceNotAvailable) throw;
        }
        for (int pause = 0; pause < kProbePauses; ++pause) {
            KtSleep(kProbePauseMs);
            if (device.IsGoingDown()) KtThrow(KtErrorDeviceNotAvailable);
        }
    }
}

int TechnologyOfSystem(int system) {
    if (system == 0) return PacketSwitchedTechnologyGprs;
    if (system == 2) return PacketSwitchedTechnologyUmts;
    return PacketSwitchedTechnologyNone;
}

// _OPSYS: <modes>,<domains>. A card that offers only mode 1 cannot switch
// between network modes.
void ReadSystemSelection(Device& device) {
    KtString modes;
    device.SetTimeoutSeconds(5);
    device.AppendText("AT_OPSYS=?");
    device.Send(SendModeNormal);
    device.Expect("_OPSYS:");
    device.ReadRest(modes);
    device.SkipLine();
    device.End();
    modes.TrimLeft(' ');
    device.networkModeSelectable.store(modes.Compare("(1),", 4) == 0 ? 0 : 1);
}

// _OSSYS: <mode>,<system>
void ReadCurrentSystem(Device& device) {
    Command(device, "AT_OSSYS=1", 5);
    int mode = 0;
    int system = 0;
    device.SetTimeoutSeconds(5);
    device.AppendText("AT_OSSYS?");
    device.Send(SendModeNormal);
    device.Expect("_OSSYS:");
    device.ReadInt(mode);
    device.ExpectChar(',');
    device.ReadInt(system);
    device.SkipLine();
    device.End();
    device.SetAccessTechnology(TechnologyOfSystem(system));
}

// Cards of the second platform report their network modes and technology.
void SetUpPlatform2(Device& device, const CardFacts& card) {
    ReadSystemSelection(device);
    if (card.cardType != CardType::Type0E00 || device.networkModeSelectable.load()) {
        ReadCurrentSystem(device);
    }
}

void EnableSignalReports(Device& device, const CardFacts& card) {
    if (IsPlatform3(card)) {
        Command(device, "AT*MCSQ=1", 5);
    } else if (card.cardType != CardType::Type0E00) {
        Command(device, "AT_OSQI=1", 5);
    }
    if (IsAntennaLevelCapable(card)) {
        try {
            Command(device, "AT_OEANT=1", 5);
        } catch (KtResult code) {
            // Some firmware lacks the antenna report and says a plain ERROR.
            if (code != KtErrorAtError) throw;
        }
    }
}

// Whether the card can carry calls: by its kind, else by asking it. A card
// that refuses the caller-number report cannot be used for calls either.
void DecideVoiceSupport(Device& device, const CardFacts& card) {
    int voice = IsVoiceCapableKind(card) ? 1 : 0;
    if (!voice && card.cardType != CardType::Type0E00) {
        try {
            voice = QueryInt(device, "AT_OPCMENABLE?", "_OPCMENABLE:", 10) == 1 ? 1 : 0;
        } catch (KtResult) {
            voice = 0;
        }
    }
    if (voice) {
        try {
            Command(device, "AT+CLIP=1", 5);
        } catch (KtResult) {
            voice = 0;
        }
    }
    device.SetVoiceSupported(voice);
}

// One card type tells from its serial number whether it can be removed.
void DecideRemovability(Device& device, const CardFacts& card) {
    if (card.cardType != CardType::Type0C00) {
        device.removabilityType.store(RemovabilityTypeFor(card.cardType, nullptr));
        return;
    }
    const KtString serial = FirstLine(device, "AT+CGSN", 5);
    if (serial.FindChar(',') < 0) {
        KtLog(KtLogWarning,
              "Kt: No serial number found in the answer, removability type is undeterminable");
    }
    device.removabilityType.store(RemovabilityTypeFor(card.cardType, serial.CStr()));
}

// The SIM's home network in its six- and five-digit readings, for the
// virtual-home check. A locked SIM refuses the IMSI; both stay 0 then.
void ReadSimHomeNetworks(Device& device) {
    KtString imsi;
    try {
        imsi = ReadImsiOnce(device);
    } catch (KtResult) {
        return;
    }
    const int length = imsi.Length();
    device.simHomeNetworks[0].store(length > 6 ? std::atoi(imsi.Left(6).CStr()) : 0);
    device.simHomeNetworks[1].store(length > 5 ? std::atoi(imsi.Left(5).CStr()) : 0);
}

// A data call that an earlier session left up would keep the card busy.
void StopLeftoverCall(Device& device) {
    try {
        Command(device, "AT_OWANCALL=1,0,0", 10);
    } catch (KtResult) {
        // Usually there was none to stop.
    }
}

void ResetZeroSetting(Device& device) {
    try {
        if (QueryInt(device, "AT_OZERO?", "_OZERO:", 5) != 0) Command(device, "AT_OZERO=0", 5);
    } catch (KtResult) {
        // An optional setting; the card works either way.
    }
}

// The PIN state, and the SIM's readiness when it is unlocked. Failures here
// leave the device Initialized: the application asks again.
void ReadSimState(Device& device) {
    int pinState = PinUnknown;
    try {
        pinState = ReadPinState(device);
    } catch (KtResult) {
        return;
    }
    if (pinState != PinReady) return;
    int status = 0;
    try {
        status = QuerySimStatus(device);
    } catch (KtResult code) {
        KtLog(KtLogError,
              "Kt: Could not query SIM status (rc=0x%x), assuming SIM is not initialized",
              static_cast<unsigned>(code));
        status = 0;
    }
    device.SetSimState(status);
}

void RunFullSetup(Device& device, const CardFacts& card) {
    if (IsPlatform2(card)) SetUpPlatform2(device, card);
    if (HasNoUmts(card)) device.SetAccessTechnology(PacketSwitchedTechnologyGprs);
    EnableSignalReports(device, card);
    Command(device, "AT_OGACT=1", 5);
    DecideVoiceSupport(device, card);
    DecideRemovability(device, card);
    EnableRegistrationEvents(device);
    ReadSimHomeNetworks(device);
    StopLeftoverCall(device);
    if (HasExtendedSetup(card)) ResetZeroSetting(device);
}

}  // namespace

void EnableExtendedErrorReporting(Device& device) {
    Command(device, "ATE0", 3);
    Command(device, "AT+CMEE=1", 3);
}

// The answers to the two queries arrive as "+CREG:" / "+CGREG:" reports and
// the cell type as "_OCTI:": the unsolicited handlers apply them.
void EnableRegistrationEvents(Device& device) {
    const CardFacts card = device.Card();
    if (card.cardType != CardType::Type0E00) Command(device, "AT+CREG=1;+CREG?", 5);
    Command(device, "AT+CGREG=1;+CGREG?", 5);
    if (IsEdgeCapable(card)) Command(device, "AT_OCTI=1", 5);
}

// Steps whose failure the set-up tolerates also swallow the failure of a
// card pulled under them; a card that went away must not end as set up.
static void RequireCardStillThere(Device& device) {
    if (device.IsGoingDown()) KtThrow(KtErrorDeviceNotAvailable);
}

void RunSetup(Device& device, int fullSetup, int waitMs) {
    device.RequireGuard(GuardBasic);
    if (device.GetDeviceState() == Initialized) return;
    if (waitMs != 0) {
        KtLog(KtLogInfo, "Kt: Waiting %d milliseconds before initializing...", waitMs);
        KtSleep(static_cast<unsigned>(waitMs));
    }
    EndLeftoverCommand(device);
    Probe(device);
    EnableExtendedErrorReporting(device);
    Command(device, "AT+CGMR", 3);  // the firmware text is not needed, only the answer
    Command(device, "AT+CSCS=\"GSM\"", 3);
    if (fullSetup) RunFullSetup(device, device.Card());

    RequireCardStillThere(device);
    device.SetDeviceState(Initialized);
    device.SetVoiceState(device.IsVoiceSupported() && IsRegistered(device.GetCircuitSwitchedState())
                             ? VoiceDisconnected
                             : VoiceNotReady);
    ReadSimState(device);
    RequireCardStillThere(device);
}

}  // namespace GSM

KtResult KtInitDevice(int fullSetup, int waitMs) {
    return KtBusyRetryCall([&] {
        GSM::RunSetup(GSM::TheDevice(), fullSetup, waitMs);
        return KtSuccess;
    });
}

KtResult KtEnableExtendedErrorReporting() {
    return KtLockedCall([] {
        GSM::Device& device = GSM::TheDevice();
        device.RequireGuard(GSM::GuardBasic);
        // Once set up, the port may be taken by a data call on some cards.
        if (device.GetDeviceState() == GSM::Initialized && !device.CommandPortUsable()) {
            KtThrow(KtErrorPortBusy);
        }
        GSM::EnableExtendedErrorReporting(device);
        return KtSuccess;
    });
}

KtResult KtEnableRegistrationEvents() {
    return KtLockedCall([] {
        GSM::Device& device = GSM::TheDevice();
        device.RequireGuard(GSM::GuardBasic);
        GSM::EnableRegistrationEvents(device);
        return KtSuccess;
    });
}
