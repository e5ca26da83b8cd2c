// SPDX-License-Identifier: LGPL-2.1-or-later
// What the Communicator needs from the device it works for.
//
// The Communicator owns the thread and the order of work; the device owns
// the state and the card. The device implements this interface (the names
// differ from the device's own operations so that it can forward to them)
// and attaches itself with Communicator::SetClient. Every call arrives on the
// Communicator thread with no library lock held, except HandleCardEvent.
//
// None of these may throw, except PollWanCallState, whose failure the
// Communicator logs. Operations that talk to the card take the interface
// lock themselves and log their own failures.
#pragma once

namespace GSM {

class CommunicatorClient {
  public:
    virtual ~CommunicatorClient() = default;

    // ---- State tested before work starts ---------------------------------
    // The device state: NotFound 0, Found 1, Initialized 2.
    virtual int CurrentDeviceState() = 0;
    // The connection state: Disconnected 0, Connecting 1, ...
    virtual int CurrentConnectionState() = 0;
    // The card keeps its command port usable during a data connection
    // (card-info flag bit 0), or no data connection exists: the same test
    // whose failure the public functions report as KtErrorPortBusy.
    virtual bool CommandPortUsable() = 0;

    // ---- Posted work --------------------------------------------------------
    // WM_RELEASE_DEVICE: the device's exit request (always with 1).
    virtual void RequestExit(int disconnectFirst) = 0;
    // WM_PDP_CONTEXT_CHANGED: log, store, inform the data connection.
    virtual void HandlePdpContextChange(int contextId, int activated) = 0;
    // WM_PS_REGISTRATION: the virtual-home check, then the state update.
    virtual void HandlePacketSwitchedRegistration(int stat) = 0;
    // WM_QUERY_EDGE_STATE; called only while Found or Initialized and the
    // command port may be used.
    virtual void RunEdgeQuery() = 0;
    // WM_QUERY_HSDPA_STATE; called only while Initialized and the command
    // port may be used.
    virtual void RunHsdpaQuery() = 0;

    // ---- Idle-second WAN call poll (only while Connecting) -----------------
    // Asks the card for the state of the packet data call of a context,
    // under the interface lock; throws the result code on failure.
    virtual int PollWanCallState(int contextId) = 0;
    // Hands the polled state over (the device logs it and informs the data
    // connection).
    virtual void HandleWanCallState(int contextId, int state) = 0;

    // ---- Card detection -------------------------------------------------------
    // The library's card listener, with a PwEventReason. Runs on the card
    // monitor thread for card events and on the thread that starts the
    // library for PwEventReasonListenerRegistered; it must not stop the
    // Communicator or card detection.
    virtual void HandleCardEvent(int reason) = 0;
};

}  // namespace GSM
