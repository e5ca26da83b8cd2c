// SPDX-License-Identifier: LGPL-2.1-or-later
// The Communicator: the library's worker thread.
//
// Other threads post it small messages instead of doing slow or re-entrant
// work themselves: the port's receiver must never wait for the card,
// unsolicited handlers must not call into the application, and every
// notification must reach the application's callbacks in order and on one
// thread. It keeps a FIFO, handles one message at a time in posting order,
// and on each idle second polls a WAN call that is being set up and, every
// fifth idle second while the radio is UMTS, the HSDPA state. It also starts
// and stops card detection for the library and owns the two callbacks.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>

#include "kite/communicator/communicator_client.h"
#include "kite/communicator/communicator_message.h"
#include "kite/frame/event.h"
#include "kite/frame/mutex.h"
#include "kite/frame/result.h"
#include "kite/frame/thread.h"
#include "kite/kite_types.h"

namespace GSM {

class Communicator : public Thread {
  public:
    Communicator() = default;
    ~Communicator() override;

    // ---- Lifecycle (called by KtInitialize / KtUninitialize) ---------------
    // Creates the queue event, stores the callbacks, drops what an earlier
    // run left queued, starts the thread, then card detection and the card
    // listener. Any failure unwinds everything (Shutdown) and is returned:
    // a thread-start code as raised, a card-detection status as
    // KtResultFromErrno. Call only while stopped.
    KtResult Initialize(const void* reserved, KtEventCallback onEvent, KtErrorCallback onError);
    // Stops the thread, then card detection; drops both callbacks; returns
    // the queue event's Destroy result (0 or a POSIX error number).
    int Shutdown();
    KtResult SetCallbacks(KtEventCallback onEvent, KtErrorCallback onError);
    // Card detection and the library's card listener; PlugWarden statuses.
    int InitCardDetection();
    int ShutdownCardDetection();

    // The device the posted work is for; null detaches it. Keep it attached
    // while the thread runs.
    void SetClient(CommunicatorClient* client);

    // ---- Posting, from any thread ---------------------------------------------
    // KtErrorNotInitialized when the thread is not running (the message is
    // dropped); raises KtErrorOutOfMemory when the queue cannot grow.
    KtResult Post(int id, int param, std::intptr_t data);
    KtResult PostEvent(int event, std::intptr_t data);
    // Allocates the {code, extra} pair and releases it again when posting
    // fails.
    KtResult PostError(int kind, int code, int extra);
    // driverReleased 1: the driver let go of the port, so card detection
    // also forgets the card; 0: the device asked.
    KtResult PostReleaseDevice(int driverReleased);
    KtResult PostPdpContextChanged(int contextId, int activated);
    KtResult PostPacketSwitchedRegistration(int stat);
    KtResult PostQueryEdgeState();

    // On: poll HSDPA on the next idle second and every fifth after it. The
    // device switches it with the access technology (on for UMTS).
    void SetHsdpaPolling(int on);
    int IsHsdpaPolling();

    // ---- Thread ------------------------------------------------------------------
    void Loop() override;
    int SignalStop() override;
    // Whether a stop was asked for and not yet undone by the next start.
    bool StopRequested();

  private:
    void Enqueue(const CommunicatorMessage& message);
    int Dequeue(CommunicatorMessage* message);
    void DropQueued();
    void Handle(const CommunicatorMessage& message);
    void IdleTick();
    static void CardListener(int reason);

    int cardDetectionUp_ = 0;
    std::atomic<KtEventCallback> eventCallback_{nullptr};
    std::atomic<KtErrorCallback> errorCallback_{nullptr};
    std::atomic<CommunicatorClient*> client_{nullptr};

    RecursiveMutex queueMutex_;  // guards queue_ and the queue event's life
    std::deque<CommunicatorMessage> queue_;
    Event queueEvent_;  // auto-reset: a message was posted or a stop asked for

    RecursiveMutex stopMutex_;  // guards stopRequested_
    int stopRequested_ = 0;

    RecursiveMutex pollMutex_;  // guards the two below
    int hsdpaPolling_ = 0;      // 1 while the access technology is UMTS
    int pollCounter_ = 0;       // idle ticks modulo 5 since polling went on
};

// The library's one Communicator.
Communicator& TheCommunicator();

}  // namespace GSM
