// SPDX-License-Identifier: LGPL-2.1-or-later
// GSM::Device: the library's one model of the card.
//
// The object that sends AT commands (it is a Modem, and so a Port) is also
// the object that remembers what the card last said. Every state changes
// only through a setter that ignores an unchanged value, writes one log line
// and posts one numbered notification. It opens and releases the card in
// step with card detection, and does the Communicator's posted work.
//
// Threads: the receiver thread runs the unsolicited handlers (and through
// them most setters); the Communicator thread runs posted work and the
// polls; application threads run the public functions; the card monitor
// runs UpdateCardState. State members are single words read without a lock
// (atomics here); only connectionState is guarded, by stateLock.
#pragma once

#include <atomic>
#include <string>

#include "kite/communicator/card_info.h"
#include "kite/communicator/communicator_client.h"
#include "kite/device/card_types.h"
#include "kite/device/device_types.h"
#include "kite/device/ussd_exchange.h"
#include "kite/device/virtual_home_networks.h"
#include "kite/frame/kt_string.h"
#include "kite/frame/mutex.h"
#include "kite/transport/modem.h"

namespace GSM {

class Connection;

// How much an operation requires before it may talk to the card.
enum GuardLevel {
    // Initialised library and an open card that is not shutting down.
    GuardBasic = 2,
    // Also set up (Initialized) and a command port free to use.
    GuardFull = 4,
};

class Device : public Modem, public CommunicatorClient {
  public:
    Device();
    ~Device() override;

    // ---- State (read without the interface lock) ------------------------------
    int GetDeviceState() const { return deviceState_.load(); }
    int GetCircuitSwitchedState() const { return circuitSwitchedState_.load(); }
    int GetPacketSwitchedState() const { return packetSwitchedState_.load(); }
    int GetEdgeState() const { return edgeState_.load(); }
    int GetHsdpaState() const { return hsdpaState_.load(); }
    int GetConnectionState();
    int GetSimState() const { return simState_.load(); }
    int GetVoiceState() const { return voiceState_.load(); }
    int IsVoiceSupported() const { return voiceSupported_.load(); }
    int GetAccessTechnology() const { return accessTechnology_.load(); }
    // rssi and ber; -1, -1 means stale (the next query asks the card).
    void GetSignalQuality(int* rssi, int* ber) const;
    int GetWcdmaSignalQuality() const { return wcdmaSignalQuality_.load(); }
    bool IsExiting() const { return exiting_.load() != 0; }
    // Copies the caller number, cut to size - 1 and terminated.
    void CopyCallerNumber(char* buffer, unsigned size);
    void SetCallerNumber(const char* number);

    // ---- Card ---------------------------------------------------------------------
    // The capability facts of the open card (present = state not NotFound).
    CardFacts Card() const;
    // A copy of the card-info record the device works with (detection's,
    // through AdjustCardRecord while a card is present).
    PwCardInfo CardInfo() const;

    // ---- Setters ------------------------------------------------------------------
    void SetDeviceState(int state, int silent = 0);
    void SetCircuitSwitchedState(int state);
    void SetPacketSwitchedState(int state, int silent = 0);
    void SetEdgeState(int flag, int silent = 0);
    void SetHsdpaState(int flag, int silent = 0);
    void SetConnectionState(int state, int silent = 0);
    void SetVoiceState(int state, int silent = 0);
    void SetSignalQuality(int rssi, int ber, int silent = 0);
    void SetWcdmaSignalQuality(int value, int silent = 0);
    void SetAccessTechnology(int technology, int silent = 0);
    void SetSimState(int state, int silent = 0);
    void SetVoiceSupported(int supported);

    // ---- Flags the operations keep --------------------------------------------------
    std::atomic<int> networkModeSelectable{0};
    std::atomic<int> removabilityType{0};
    std::atomic<int> wcdmaEventSuppressed{0};
    std::atomic<int> pdpContextActive{0};
    std::atomic<int> postPinDone{0};
    // The SIM's home network code in its six-digit and five-digit reading.
    std::atomic<int> simHomeNetworks[2] = {{0}, {0}};
    VirtualHomeNetworks virtualHomeNetworks;
    // Where a USSD request meets the network's reply.
    UssdExchange ussd;

    // ---- Client storage ---------------------------------------------------------------
    void SetClientString(const char* text);
    void CopyClientString(char* buffer, unsigned size);
    std::atomic<int> clientValue{3};

    // ---- The operation guard ------------------------------------------------------------
    // Throws the first failing check: KtErrorNotInitialized,
    // KtErrorDeviceNotAvailable, then (full) KtErrorDeviceNotReady and
    // KtErrorPortBusy.
    void RequireGuard(GuardLevel level);
    // The card keeps its port usable while connected, or nothing is connected.
    bool CommandPortUsable() override;

    // ---- Lifecycle ------------------------------------------------------------------------
    int Init(int refreshAll);
    int Exit(int disconnectFirst);
    void UpdateCardState(int reason);
    void ResetState(int found, int silent);

    // ---- Data connection --------------------------------------------------------------------
    // The connection the public connect functions reach; null until a
    // connection kind is attached.
    Connection* CurrentConnection() { return currentConnection_; }
    void AttachConnection(Connection* connection) { connection_ = connection; }

    // ---- Posted work (Communicator thread) --------------------------------------------------
    void PacketSwitchedRegistrationChanged(int stat);
    void PdpContextChanged(int context, int activated);
    void WanCallStateChanged(int call, int state);

    // ---- Communicator client ----------------------------------------------------------------
    int CurrentDeviceState() override { return GetDeviceState(); }
    int CurrentConnectionState() override { return GetConnectionState(); }
    void RequestExit(int disconnectFirst) override { Exit(disconnectFirst); }
    void HandlePdpContextChange(int contextId, int activated) override;
    void HandlePacketSwitchedRegistration(int stat) override;
    void RunEdgeQuery() override;
    void RunHsdpaQuery() override;
    int PollWanCallState(int contextId) override;
    void HandleWanCallState(int contextId, int state) override;
    void HandleCardEvent(int reason) override { UpdateCardState(reason); }

    // ---- Line engine seams ------------------------------------------------------------------
    int MatchUnsolicited(const char* text, int length) const override;
    int HasSecondLine(int unsolicitedType) const override;
    void HandleUnsolicited(AnswerLine& line, int unsolicitedType) override;
    void OnDriverReleased() override;

  private:
    // Posts a notification; a stopped Communicator loses it, as intended.
    void Notify(int event, void* data = nullptr);
    // Marks the engine closing and going down, wakes a waiting command,
    // stops the receiver and closes the port.
    void ClosePort();

    std::atomic<int> deviceState_{NotFound};
    std::atomic<int> circuitSwitchedState_{NotRegistered};
    std::atomic<int> packetSwitchedState_{NotRegistered};
    std::atomic<int> edgeState_{0};
    std::atomic<int> hsdpaState_{0};
    int connectionState_ = Disconnected;
    RecursiveMutex stateLock_;
    std::atomic<int> simState_{0};
    std::atomic<int> voiceSupported_{0};
    std::atomic<int> voiceState_{VoiceNotReady};
    KtString callerNumber_;
    RecursiveMutex textMutex_;  // guards callerNumber_ and clientString_
    PwCardInfo cardInfo_{};
    mutable RecursiveMutex cardInfoMutex_;
    // CardInfo with cardInfoMutex_ held.
    PwCardInfo Record() const;
    std::atomic<int> signalRssi_{0};
    std::atomic<int> signalBer_{0};
    std::atomic<int> wcdmaSignalQuality_{0};
    Connection* connection_ = nullptr;
    Connection* currentConnection_ = nullptr;
    KtString clientString_;
    std::atomic<int> initializing_{0};
    // Who held the command port when the application was last told
    // (KtGetPortHolder's sentence); only Init, one run at a time, uses it.
    std::string reportedHolder_;
    std::atomic<int> exiting_{0};
    std::atomic<int> accessTechnology_{PacketSwitchedTechnologyNone};
};

// The library's one device; it outlives the Communicator thread.
Device& TheDevice();

}  // namespace GSM
