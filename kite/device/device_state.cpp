// SPDX-License-Identifier: LGPL-2.1-or-later
// The device's state members: setters, getters and the reset.
#include <cstring>

#include "kite/communicator/communicator.h"
#include "kite/device/device.h"
#include "kite/frame/library.h"
#include "kite/frame/log.h"
#include "kite/frame/result.h"
#include "kite/kite_types.h"
#include "kite/text/host_text.h"

namespace GSM {

namespace {

// Stores value in member and reports whether it changed.
bool Exchange(std::atomic<int>& member, int value) {
    // The swap and the comparison are one atomic step, so when two threads store the same new
    // value only one of them sees a change and goes on to log or notify.
    return member.exchange(value) != value;
}

// Cut at a character boundary, so that a multi-byte character is never
// handed out in halves.
void CopyCut(const KtString& text, char* buffer, unsigned size) {
    // The buffer size goes through unchanged; each caller holds textMutex_ around this, so the
    // text cannot be reassigned while it is copied.
    CopyHostText(buffer, size, text.CStr());
}

}  // namespace

void Device::Notify(int event, void* data) {
    // The event is posted to the Communicator rather than delivered here, and the data pointer
    // travels as a pointer-sized integer.
    TheCommunicator().PostEvent(event, reinterpret_cast<std::intptr_t>(data));
}

void Device::SetDeviceState(int state, int silent) {
    // An unchanged state returns before anything else; silent suppresses only the notification,
    // and the log line is written either way.
    if (!Exchange(deviceState_, state)) return;
    KtLog(KtLogInfo, "Kt: Device state changed to %s", DeviceStateName(state));
    if (!silent) Notify(EventDeviceState);
}

void Device::SetCircuitSwitchedState(int state) {
    // The circuit-switched state has no notification of its own; the +CREG handler derives the
    // voice state from it instead.
    if (!Exchange(circuitSwitchedState_, state)) return;
    KtLog(KtLogInfo, "Kt: Circuit switched network state changed to %s",
          RegistrationStateName(state));
}

void Device::SetPacketSwitchedState(int state, int silent) {
    if (!Exchange(packetSwitchedState_, state)) return;
    KtLog(KtLogInfo, "Kt: Packet switched network state changed to %s",
          RegistrationStateName(state));
    // packetSwitchedState_ is already stored at this point, so the signal setters see the new
    // state: registering marks the values -1, and losing registration zeroes them and, on
    // EDGE-capable cards, the EDGE flag.
    if (IsRegistered(state)) {
        // Stale: the next query asks the card.
        SetSignalQuality(-1, -1, silent);
        SetWcdmaSignalQuality(-1, silent);
        if (IsEdgeCapable(Card())) TheCommunicator().PostQueryEdgeState();
    } else {
        SetSignalQuality(0, 0, silent);
        SetWcdmaSignalQuality(0, silent);
        if (IsEdgeCapable(Card())) SetEdgeState(0, silent);
    }
    // The application hears the registration change after the signal and EDGE notifications it
    // caused.
    if (!silent) Notify(EventPacketSwitchedState);
}

void Device::SetEdgeState(int flag, int silent) {
    if (!Exchange(edgeState_, flag)) return;
    KtLog(KtLogInfo, "Kt: EDGE network state changed to %s", NetworkFlagName(flag));
    if (!silent) Notify(EventEdgeState);
}

void Device::SetHsdpaState(int flag, int silent) {
    if (!Exchange(hsdpaState_, flag)) return;
    KtLog(KtLogInfo, "Kt: HSDPA network state changed to %s", NetworkFlagName(flag));
    if (!silent) Notify(EventHsdpaState);
}

int Device::GetConnectionState() {
    // connectionState_ is a plain int, unlike the atomic members, so every read and write goes
    // through stateLock_.
    ScopedLock lock(stateLock_);
    return connectionState_;
}

void Device::SetConnectionState(int state, int silent) {
    // An unchanged state returns without logging or notifying.
    if (GetConnectionState() == state) return;
    {
        ScopedLock lock(stateLock_);
        connectionState_ = state;
    }
    KtLog(KtLogInfo, "Kt: Connection state changed to %s", ConnectionStateName(state));
    if (!silent) Notify(EventConnectionState);
}

void Device::SetVoiceState(int state, int silent) {
    // Without voice support the state is left alone, which is why ResetState sets voiceState_
    // directly.
    if (!voiceSupported_.load()) return;
    // An idle line counts as Disconnected only while circuit-switched registration holds:
    // VoiceDisconnected (1) with circuit-switched state 2 (Registering) is stored as 0 (NotReady).
    if (state == VoiceDisconnected && !IsRegistered(circuitSwitchedState_.load())) {
        state = VoiceNotReady;
    }
    if (!Exchange(voiceState_, state)) return;
    KtLog(KtLogInfo, "Kt: Voice state changed to %s", VoiceStateName(state));
    if (!silent) Notify(EventVoiceState);
}

void Device::GetSignalQuality(int* rssi, int* ber) const {
    *rssi = signalRssi_.load();
    // rssi must point somewhere; ber may be null.
    if (ber != nullptr) *ber = signalBer_.load();
}

void Device::SetSignalQuality(int rssi, int ber, int silent) {
    // Outside packet-switched registration, any reported values are stored as 0, so an
    // unregistered card reads as having no signal.
    if (!IsRegistered(packetSwitchedState_.load())) rssi = ber = 0;
    // Both exchanges run before the two results are combined, so both members are stored; a single
    // expression with || would skip the second store once the first had changed.
    const bool rssiChanged = Exchange(signalRssi_, rssi);
    const bool berChanged = Exchange(signalBer_, ber);
    const bool changed = rssiChanged || berChanged;
    if (changed && !silent) Notify(EventSignalQuality);
}

void Device::SetWcdmaSignalQuality(int value, int silent) {
    if (!IsRegistered(packetSwitchedState_.load())) value = 0;
    // The suppression flag is used once: every call reads and clears it, whether silent or not and
    // whether the value changed or not.
    const bool suppressed = wcdmaEventSuppressed.exchange(0) != 0;
    if (Exchange(wcdmaSignalQuality_, value) && !silent && !suppressed) {
        Notify(EventWcdmaSignalQuality);
    }
}

void Device::SetAccessTechnology(int technology, int silent) {
    (void)silent;  // no notification of its own
    if (!Exchange(accessTechnology_, technology)) return;
    KtLog(KtLogInfo, "Kt: Access technology has been set to %s", AccessTechnologyName(technology));
    // Polling for HSDPA runs only under UMTS; any other technology stops it, including None from
    // ResetState.
    TheCommunicator().SetHsdpaPolling(technology == PacketSwitchedTechnologyUmts ? 1 : 0);
}

void Device::SetSimState(int state, int silent) {
    if (!Exchange(simState_, state)) return;
    KtLog(KtLogInfo, "Kt: SIM state has been changed to %s", SimStateName(state));
    if (!silent) Notify(EventSimState);
}

void Device::SetVoiceSupported(int supported) {
    voiceSupported_.store(supported ? 1 : 0);
    KtLog(KtLogInfo, "Kt: Voice %s supported by this card", supported ? "is" : "is not");
}

void Device::SetCallerNumber(const char* number) {
    ScopedLock lock(textMutex_);
    // The caller number and the client string share textMutex_.
    callerNumber_.Assign(number);
}

void Device::CopyCallerNumber(char* buffer, unsigned size) {
    ScopedLock lock(textMutex_);
    CopyCut(callerNumber_, buffer, size);
}

void Device::SetClientString(const char* text) {
    ScopedLock lock(textMutex_);
    clientString_.Assign(text);
}

void Device::CopyClientString(char* buffer, unsigned size) {
    ScopedLock lock(textMutex_);
    CopyCut(clientString_, buffer, size);
}

void Device::ResetState(int found, int silent) {
    SetCallerNumber("");
    voiceSupported_.store(0);
    networkModeSelectable.store(0);
    wcdmaEventSuppressed.store(0);
    pdpContextActive.store(0);
    postPinDone.store(0);
    removabilityType.store(0);
    clientValue.store(3);
    simHomeNetworks[0].store(0);
    simHomeNetworks[1].store(0);

    // The packet-switched reset to NotRegistered also zeroes both signal values and, on
    // EDGE-capable cards, the EDGE state, through SetPacketSwitchedState.
    SetCircuitSwitchedState(NotRegistered);
    SetPacketSwitchedState(NotRegistered, silent);
    SetEdgeState(0, silent);
    SetHsdpaState(0, silent);
    SetConnectionState(Disconnected, silent);
    // The voice reset applies whether or not voice is supported.
    if (Exchange(voiceState_, VoiceNotReady)) {
        KtLog(KtLogInfo, "Kt: Voice state changed to %s", VoiceStateName(VoiceNotReady));
        if (!silent) Notify(EventVoiceState);
    }
    SetSimState(0, silent);
    SetDeviceState(found ? Found : NotFound, silent);
    SetAccessTechnology(PacketSwitchedTechnologyNone, silent);

    // A silent reset sends every listed notification once at the end, changed or not, so the
    // application rereads the whole state. A non-silent reset has already notified each change.
    // Circuit-switched state and access technology have no event and are not in the list.
    if (silent) {
        static const int kFullSet[] = {
            EventPacketSwitchedState, EventEdgeState,          EventHsdpaState,
            EventSignalQuality,       EventWcdmaSignalQuality, EventConnectionState,
            EventVoiceState,          EventSimState,           EventDeviceState};
        for (int event : kFullSet) Notify(event);
    }
}

bool Device::CommandPortUsable() {
    // stateLock_ is taken inside cardInfoMutex_ here through GetConnectionState.
    ScopedLock lock(cardInfoMutex_);
    // Commands may use the port when the card allows that during a connection, or when nothing is
    // connected.
    return (Record().capabilityFlags & PwCapPortUsableWhileConnected) != 0 ||
           GetConnectionState() == Disconnected;
}

void Device::RequireGuard(GuardLevel level) {
    if (!KtLibraryInitialized()) KtThrow(KtErrorNotInitialized);
    if (GetDeviceState() == NotFound || IsExiting()) KtThrow(KtErrorDeviceNotAvailable);
    // GuardBasic checks only that the library is initialized and that a card is present and not
    // exiting. The full guard also needs the Initialized state and, on a card that cannot share
    // its port during a call, the Disconnected connection state.
    if (level == GuardBasic) return;
    if (GetDeviceState() != Initialized) KtThrow(KtErrorDeviceNotReady);
    if (!CanUsePortDuringCall(Card()) && GetConnectionState() != Disconnected) {
        KtThrow(KtErrorPortBusy);
    }
}

CardFacts Device::Card() const {
    ScopedLock lock(cardInfoMutex_);
    const PwCardInfo record = Record();
    CardFacts facts;
    // present follows the device state, not detection: it is true only for Found or Initialized,
    // so a detected card that failed to open reads as absent.
    facts.present = GetDeviceState() != NotFound;
    facts.cardState = record.cardState;
    facts.cardType = record.cardType;
    facts.cardKind = record.cardKind;
    facts.platform = record.platform;
    facts.radioCapability = record.radioCapability;
    facts.capabilityFlags = record.capabilityFlags;
    return facts;
}

}  // namespace GSM
