// SPDX-License-Identifier: LGPL-2.1-or-later
// The SIM, PIN and lock operations behind the public functions.
#include "kite/operations/sim_pin.h"

#include <cstring>

#include "kite/device/device.h"
#include "kite/frame/clock.h"
#include "kite/frame/log.h"
#include "kite/transport/traffic_log.h"

namespace GSM {

namespace {

// "+CME ERROR: " numbers the PIN-state read treats on its own.
constexpr int kCmeSimPinRequired = 11;
constexpr int kCmeSimPukRequired = 12;
constexpr int kCmeSimFailure = 13;
constexpr int kCmeSimNotReady = 522;
// What a SIM failure becomes on the cards that report it for a missing SIM.
constexpr int kCmeNoSimOnOlderCards = 900;
static_assert(KtCmeError(kCmeNoSimOnOlderCards) == KtErrorNoSim, "public result code");

constexpr int kSimReadyAttempts = 30;
constexpr unsigned kSimReadyPauseMs = 1000;
constexpr int kImsiAttempts = 5;
constexpr unsigned kImsiPauseMs = 500;

// The answer texts of "+CPIN: ", indexed by PinState.
const char* const kPinStateTexts[] = {
    nullptr,     "READY",      "SIM PIN",     "SIM PUK",       "SIM PIN2",
    "SIM PUK2",  "PH-NET PIN", "PH-NET PUK",  "PH-NETSUB PIN", "PH-NETSUB PUK",
    "PH-SP PIN", "PH-SP PUK",  "PH-CORP PIN", "PH-CORP PUK",
};

int PinStateFromText(const KtString& text) {
    for (int state = PinReady; state <= PhCorpPuk; ++state) {
        if (std::strcmp(text.CStr(), kPinStateTexts[state]) == 0) return state;
    }
    KtLog(KtLogWarning, "Kt: Unknown PIN status (%s)", text.CStr());
    return PinUnknown;
}

// A command without information lines: send, then the final result.
void Command(Device& device, const char* text, int seconds) {
    device.SetTimeoutSeconds(seconds);
    device.AppendText(text);
    device.Send(SendModeNormal);
    device.End();
}

// A command that carries a secret: its text goes to the log only masked,
// and the sensitive send keeps the bytes out of the port log.
void SecretCommand(Device& device, int seconds) {
    device.SetTimeoutSeconds(seconds);
    KtLogMaskedCommand(device.Command().CStr());
    device.Send(SendModeSensitive);
    device.End();
}

// Between attempts the card may have gone; a waiting loop must not outlive it.
void RequireStillInitialized(Device& device) {
    if (device.GetDeviceState() != Initialized || device.IsGoingDown()) {
        KtThrow(KtErrorDeviceNotAvailable);
    }
}

// +CPIN: <code>. Returns 1 with the text, 0 when the SIM was not ready;
// other failures are thrown.
int TryReadPinText(Device& device, KtString& text) {
    try {
        device.SetTimeoutSeconds(8);
        device.AppendText("AT+CPIN?");
        device.Send(SendModeNormal);
        device.Expect("+CPIN: ");
        device.ReadRest(text);
        device.SkipLine();
        device.End();
        return 1;
    } catch (KtResult code) {
        if (code != KtCmeError(kCmeSimNotReady)) throw;
        return 0;
    }
}

}  // namespace

int ReadPinState(Device& device) {
    KtString text;
    try {
        int answered = 0;
        for (int attempt = 1; attempt <= kSimReadyAttempts && !answered; ++attempt) {
            RequireStillInitialized(device);
            answered = TryReadPinText(device, text);
            if (answered) break;
            KtLog(KtLogInfo, "Kt: SIM is not ready, waiting a sec...");
            // No attempt follows the last one, so it is not waited for.
            if (attempt < kSimReadyAttempts) KtSleep(kSimReadyPauseMs);
        }
        // A SIM that stayed not ready leaves the text empty: PinUnknown.
    } catch (KtResult code) {
        const CardFacts card = device.Card();
        if (code == KtCmeError(kCmeSimFailure) &&
            (card.cardType == CardType::Type0B00 || IsKind3OnPlatform2(card))) {
            KtThrow(KtCmeError(kCmeNoSimOnOlderCards));
        }
        if (code == KtCmeError(kCmeSimPinRequired)) {
            KtLog(KtLogWarning,
                  "Kt: Strange, CPIN should have returned \"SIM PIN\" - forcing state");
            return SimPin;
        }
        if (code == KtCmeError(kCmeSimPukRequired)) {
            KtLog(KtLogWarning,
                  "Kt: Strange, CPIN should have returned \"SIM PUK\" - forcing state");
            return SimPuk;
        }
        throw;
    }
    const int state = PinStateFromText(text);
    if (state == PinReady) RunPostPinOperationOnce(device);
    return state;
}

// _OBLS: <a>,<b>,<c>   (ready only when all three are 1)
int QuerySimStatus(Device& device) {
    int values[3] = {0, 0, 0};
    device.AppendText("AT_OBLS");
    device.Send(SendModeNormal);
    device.Expect("_OBLS:");
    device.ReadInt(values[0]);
    device.ExpectChar(',');
    device.ReadInt(values[1]);
    device.ExpectChar(',');
    device.ReadInt(values[2]);
    device.SkipLine();
    device.End();
    return values[0] == 1 && values[1] == 1 && values[2] == 1 ? 1 : 0;
}

// +CLCK: <status>
int ReadPinLockState(Device& device) {
    int status = 0;
    device.AppendText("AT+CLCK=\"SC\",2");
    device.Send(SendModeNormal);
    device.Expect("+CLCK:");
    device.ReadInt(status);
    device.SkipLine();
    device.End();
    return status != 0 ? 1 : 0;
}

// _OERCN: <first>,<second>
void ReadPinRetryCounters(Device& device, int* first, int* second) {
    int a = 0;
    int b = 0;
    device.AppendText("AT_OERCN?");
    device.Send(SendModeNormal);
    device.Expect("_OERCN:");
    device.ReadInt(a);
    device.ExpectChar(',');
    device.ReadInt(b);
    device.SkipLine();
    device.End();
    *first = a;
    *second = b;
}

KtResult RunPostPinOperation(Device& device) {
    KtResult first = KtSuccess;
    try {
        device.RequireGuard(GuardBasic);
        if (IsPlatform3(device.Card())) {
            // The "*MRINFO:" answer is a report: it sets the EDGE state.
            Command(device, "AT*MRINFO=1", 3);
            Command(device, "AT*MRINFO?", 3);
        }
    } catch (KtResult code) {
        first = code;
    }
    KtResult second = KtSuccess;
    try {
        device.RequireGuard(GuardBasic);
        // New messages announced with "+CMTI:", status reports delivered
        // with "+CDS:", PDU mode.
        Command(device, "AT+CNMI=2,1,0,1;+CMGF=0", 5);
    } catch (KtResult code) {
        second = code;
    }
    return first < 0 ? first : second;
}

void RunPostPinOperationOnce(Device& device) {
    if (device.postPinDone.load()) return;
    const KtResult rc = RunPostPinOperation(device);
    if (rc < 0) {
        KtLog(KtLogError, "Kt: Post-PIN operation failed with 0x%x", static_cast<unsigned>(rc));
    }
    device.postPinDone.store(1);
}

namespace {

// What a successful PIN or PUK entry changes.
void AfterUnlock(Device& device) {
    device.SetSimState(0);
    RunPostPinOperationOnce(device);
}

}  // namespace

void EnterPin(Device& device, const char* pin) {
    device.AppendText("AT+CPIN=\"");
    device.AppendText(pin);
    device.AppendChar('"');
    SecretCommand(device, 15);
    AfterUnlock(device);
}

void EnterPuk(Device& device, const char* puk, const char* newPin) {
    device.AppendText("AT+CPIN=\"");
    device.AppendText(puk);
    device.AppendText("\",\"");
    device.AppendText(newPin);
    device.AppendChar('"');
    SecretCommand(device, 15);
    AfterUnlock(device);
}

void ChangePin(Device& device, const char* oldPin, const char* newPin) {
    device.AppendText("AT+CPWD=\"SC\",\"");
    device.AppendText(oldPin);
    device.AppendText("\",\"");
    device.AppendText(newPin);
    device.AppendChar('"');
    SecretCommand(device, 10);
}

void SetPinLock(Device& device, int enable, const char* pin) {
    device.AppendText("AT+CLCK=\"SC\",");
    device.AppendText(enable != 0 ? "1,\"" : "0,\"");
    device.AppendText(pin);
    device.AppendChar('"');
    SecretCommand(device, 10);
}

KtString ReadImsiOnce(Device& device) {
    KtString imsi;
    device.AppendText("AT+CIMI");
    device.Send(SendModeNormal);
    device.ReadRest(imsi);
    device.SkipLine();
    device.End();
    return imsi;
}

void ReadImsi(Device& device, char* buffer, unsigned size) {
    int state = PinUnknown;
    try {
        state = ReadPinState(device);
    } catch (KtResult) {
        state = PinUnknown;
    }
    if (state != PinReady) {
        KtLog(KtLogError, "Kt: PIN is not entered, ignoring the query of IMSI");
        KtThrow(KtErrorNotAvailable);
    }
    std::memset(buffer, 0, size);
    KtResult last = KtSuccess;
    for (int attempt = 1; attempt <= kImsiAttempts; ++attempt) {
        if (attempt > 1) KtSleep(kImsiPauseMs);
        RequireStillInitialized(device);
        try {
            const KtString imsi = ReadImsiOnce(device);
            std::strncpy(buffer, imsi.CStr(), size - 1);
            return;
        } catch (KtResult code) {
            last = code;
        }
    }
    KtThrow(last);
}

void SwapDigitPairs(char* text) {
    for (std::size_t i = 0; text[i] != '\0' && text[i + 1] != '\0'; i += 2) {
        const char first = text[i];
        text[i] = text[i + 1];
        text[i + 1] = first;
    }
}

// +CRSM: <sw1>,<sw2>,"<hex data>"
void ReadIccid(Device& device, char* buffer, unsigned size) {
    std::memset(buffer, 0, size);
    int sw1 = 0;
    int sw2 = 0;
    KtString data;
    // READ BINARY (176) of EF ICCID (0x2FE2 = 12258), 10 bytes.
    device.AppendText("AT+CRSM=176,12258,0,0,10");
    device.Send(SendModeNormal);
    device.Expect("+CRSM:");
    device.ReadInt(sw1);
    device.ExpectChar(',');
    device.ReadInt(sw2);
    device.ExpectChar(',');
    device.ReadQuoted(data);
    device.SkipLine();
    device.End();
    std::strncpy(buffer, data.CStr(), size - 1);
    SwapDigitPairs(buffer);
}

void ExecuteOsudl(Device& device) {
    device.AppendText("AT_OSUDL");
    device.Send(SendModeNormal);
    device.End();
}

// _OSRLS: <value>
int QueryOsrls(Device& device) {
    int value = 0;
    device.AppendText("AT_OSRLS");
    device.Send(SendModeNormal);
    device.Expect("_OSRLS:");
    device.ReadInt(value);
    device.SkipLine();
    device.End();
    return value;
}

}  // namespace GSM
