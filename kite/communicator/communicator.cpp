// SPDX-License-Identifier: LGPL-2.1-or-later
#include "kite/communicator/communicator.h"

#include <cerrno>
#include <cstdlib>
#include <new>

#include "kite/communicator/plug_warden.h"
#include "kite/frame/api_call.h"
#include "kite/frame/clock.h"
#include "kite/frame/build_seam.h"
#include "kite/frame/log.h"

namespace GSM {

namespace {

// Pause after a failed queue wait, so a wait that keeps failing does not spin the thread.
constexpr unsigned kWaitFailurePauseMs = 250;
// With the counter taken modulo this value, a query runs on the first idle tick after polling goes
// on, then on every fifth tick: the first, sixth, eleventh and so on.
constexpr int kHsdpaPollEvery = 5;  // idle ticks
constexpr int kWanCallContext = 1;

// Device and connection states the handlers test (the device's numbering).
constexpr int kDeviceFound = 1;
constexpr int kDeviceInitialized = 2;
constexpr int kConnectionConnecting = 1;
// The handlers compare the client's states against these local copies; the assertion keeps them
// equal to the public numbering.
static_assert(kDeviceFound == KtDeviceFound && kDeviceInitialized == KtDeviceInitialized &&
                  kConnectionConnecting == KtConnecting,
              "public state numbers");

// The Communicator whose client receives card events. The card listener is
// a plain function, and card detection has one listener per process.
std::atomic<Communicator*> gCardEventTarget{nullptr};

void ReleaseErrorPair(const CommunicatorMessage& message) {
    // Only error messages own an int[2] from PostError; it came from new[], so it is released with
    // delete[].
    if (message.id == WM_NOTIFY_ERROR) delete[] reinterpret_cast<int*>(message.data);
}

// The records of a delivered message, a status report or a USSD message
// belong to whoever receives the notification; one that reaches nobody is
// the library's to release.
bool CarriesRecord(const CommunicatorMessage& message) {
    return message.id == WM_NOTIFY_EVENT &&
           (message.param == EventMessageReceived || message.param == EventStatusReport ||
            message.param == EventUssdReceived);
}

void ReleaseOwnedData(const CommunicatorMessage& message) {
    ReleaseErrorPair(message);
    // Records are released with std::free, so whoever posts them must have allocated them with the
    // malloc family.
    if (CarriesRecord(message)) std::free(reinterpret_cast<void*>(message.data));
}

}  // namespace

Communicator& TheCommunicator() {
    // Built on first use and destroyed at process exit. Its destructor then stops the thread and
    // releases anything still queued.
    static Communicator communicator;
    return communicator;
}

Communicator::~Communicator() {
    // The thread is stopped first, so no message is being handled while the queue is emptied.
    Shutdown();
    DropQueued();
}

void Communicator::SetClient(CommunicatorClient* client) {
    client_.store(client);
}

// ---- Lifecycle -------------------------------------------------------------------

KtResult Communicator::Initialize(const void* /*reserved*/, KtEventCallback onEvent,
                                  KtErrorCallback onError) {
    {
        // The event is created under queueMutex_ because Shutdown destroys it under the same lock
        // and Enqueue sets it under it. An error number from Create becomes a result through
        // KtResultFromErrno.
        ScopedLock lock(queueMutex_);
        const int rc = queueEvent_.Create(0, 0);
        if (rc != 0) return KtResultFromErrno(rc);
    }
    eventCallback_.store(onEvent);
    errorCallback_.store(onError);
    // Messages left over from an earlier run are released here rather than delivered to the new
    // callbacks.
    DropQueued();
    {
        // The previous run's stop request must not end this one at once.
        ScopedLock lock(stopMutex_);
        stopRequested_ = 0;
    }
    try {
        // Start may raise a result code. Shutdown then undoes the event and the callbacks before
        // the code is returned.
        Start();
    } catch (KtResult code) {
        Shutdown();
        return code;
    }
    const int status = InitCardDetection();
    if (status == 0) return KtSuccess;
    Shutdown();
    return KtResultFromErrno(status);
}

// The thread stops before card detection and before the callbacks are cleared, so no handler is
// left running with half-torn state.
int Communicator::Shutdown() {
    Stop();
    ShutdownCardDetection();
    eventCallback_.store(nullptr);
    errorCallback_.store(nullptr);
    ScopedLock lock(queueMutex_);
    return queueEvent_.Destroy();
}

KtResult Communicator::SetCallbacks(KtEventCallback onEvent, KtErrorCallback onError) {
    // Each callback is an atomic, and Handle loads it once per message. A message being handled
    // therefore sees either the old callback or the new one.
    eventCallback_.store(onEvent);
    errorCallback_.store(onError);
    return KtSuccess;
}

int Communicator::InitCardDetection() {
    // A second call while detection is up does nothing and reports success.
    if (cardDetectionUp_) return 0;
    int status = PwStart();
    if (status != 0) {
        KtLog(KtLogError,
              "Kt: Communicator::InitCardDetection(): Could not initialize PlugWarden (0x%x)",
              static_cast<unsigned>(status));
        return status;
    }
    // Registration calls the listener at once, so the target is set first.
    gCardEventTarget.store(this);
    status = PwRegisterListener(&Communicator::CardListener);
    if (status != 0) {
        KtLog(
            KtLogError,
            "Kt: Communicator::InitCardDetection(): Could not register PlugWarden listener (0x%x)",
            static_cast<unsigned>(status));
        // Nothing may stay started when initialisation fails.
        gCardEventTarget.store(nullptr);
        PwStop();
        return status;
    }
    cardDetectionUp_ = 1;
    return 0;
}

int Communicator::ShutdownCardDetection() {
    if (!cardDetectionUp_) return 0;
    // An unregister failure is only logged, so PwStop still runs.
    int status = PwUnregisterListener();
    if (status != 0) {
        KtLog(KtLogError, "Kt: Could not unregister PlugWarden listener (0x%x)",
              static_cast<unsigned>(status));
    }
    status = PwStop();
    if (status != 0) {
        KtLogNotice("Kt: PlugWarden shut down but an error occured (0x%x)",
                    static_cast<unsigned>(status));
    } else {
        KtLogNotice("Kt: PlugWarden shut down");
    }
    Communicator* self = this;
    // The target is cleared only if it still points here, so a different target set in the
    // meantime is left in place.
    gCardEventTarget.compare_exchange_strong(self, nullptr);
    cardDetectionUp_ = 0;
    return status;
}

void Communicator::CardListener(int reason) {
    Communicator* target = gCardEventTarget.load();
    // An event that arrives with no target or no client is dropped.
    if (!target) return;
    if (CommunicatorClient* client = target->client_.load()) client->HandleCardEvent(reason);
}

// ---- Posting -----------------------------------------------------------------------

KtResult Communicator::Post(int id, int param, std::intptr_t data) {
    // When the thread is not running, the message is refused and its data stays with the caller.
    if (!IsRunning()) return KtErrorNotInitialized;
    Enqueue(CommunicatorMessage{id, param, data});
    return KtSuccess;
}

KtResult Communicator::PostEvent(int event, std::intptr_t data) {
    return Post(WM_NOTIFY_EVENT, event, data);
}

KtResult Communicator::PostError(int kind, int code, int extra) {
    // A nothrow allocation whose failure is raised as KtErrorOutOfMemory, the same code Enqueue
    // raises.
    int* pair = new (std::nothrow) int[2]{code, extra};
    if (!pair) KtThrow(KtErrorOutOfMemory);
    KtResult result = KtSuccess;
    // The pair is released on both failure paths: an out-of-memory raised by Enqueue, and a
    // not-running result. Once posted, the pair belongs to the queue and is released by Handle or
    // DropQueued.
    try {
        result = Post(WM_NOTIFY_ERROR, kind, reinterpret_cast<std::intptr_t>(pair));
    } catch (KtResult) {
        delete[] pair;
        throw;
    }
    if (result != KtSuccess) delete[] pair;
    return result;
}

KtResult Communicator::PostReleaseDevice(int driverReleased) {
    return Post(WM_RELEASE_DEVICE, driverReleased, 0);
}

KtResult Communicator::PostPdpContextChanged(int contextId, int activated) {
    // activated is carried in data, folded to 0 or 1.
    return Post(WM_PDP_CONTEXT_CHANGED, contextId, activated ? 1 : 0);
}

KtResult Communicator::PostPacketSwitchedRegistration(int stat) {
    return Post(WM_PS_REGISTRATION, stat, 0);
}

KtResult Communicator::PostQueryEdgeState() {
    return Post(WM_QUERY_EDGE_STATE, 0, 0);
}

void Communicator::SetHsdpaPolling(int on) {
    ScopedLock lock(pollMutex_);
    // The counter is reset only when polling goes on, so the first query comes on the next idle
    // tick.
    if (on) pollCounter_ = 0;
    hsdpaPolling_ = on ? 1 : 0;
}

int Communicator::IsHsdpaPolling() {
    ScopedLock lock(pollMutex_);
    return hsdpaPolling_;
}

// ---- Queue ---------------------------------------------------------------------------

void Communicator::Enqueue(const CommunicatorMessage& message) {
    ScopedLock lock(queueMutex_);
    try {
        // The event is set only after the push succeeds, so a failed push wakes nobody.
        queue_.push_back(message);
    } catch (const std::bad_alloc&) {
        KtLog(KtLogError, "Kt: Communicator::Enqueue(): Cannot relocate the queue, out of memory");
        KtThrow(KtErrorOutOfMemory);
    }
    queueEvent_.Set();
}

int Communicator::Dequeue(CommunicatorMessage* message) {
    ScopedLock lock(queueMutex_);
    // Returns 0 on an empty queue; otherwise copies the front message out, removes it and returns
    // 1.
    if (queue_.empty()) return 0;
    *message = queue_.front();
    queue_.pop_front();
    return 1;
}

// Messages left by a stopped run are never delivered; the error pairs and
// records they carry are the Communicator's to release.
void Communicator::DropQueued() {
    ScopedLock lock(queueMutex_);
    for (const CommunicatorMessage& message : queue_) ReleaseOwnedData(message);
    queue_.clear();
}

// ---- Thread ------------------------------------------------------------------------------

bool Communicator::StopRequested() {
    ScopedLock lock(stopMutex_);
    return stopRequested_ != 0;
}

int Communicator::SignalStop() {
    {
        ScopedLock lock(stopMutex_);
        stopRequested_ = 1;
    }
    ScopedLock lock(queueMutex_);
    // Setting the event wakes a Loop that is blocked in Wait, so it checks the flag at once rather
    // than after the idle wait.
    queueEvent_.Set();
    return 1;
}

void Communicator::Loop() {
    KtLog(KtLogInfo, "Kt: Communicator thread started");
    while (!StopRequested()) {
        // 0 means the event was set; ETIMEDOUT means the idle wait passed with nothing posted.
        const int rc = queueEvent_.Wait(LibraryTimings().communicatorIdleWaitMs);
        if (rc == 0) {
            // The event resets itself, so one wake may stand for several posts; the inner loop
            // drains them all. The stop flag is checked before each message, and whatever is left
            // stays queued for DropQueued.
            CommunicatorMessage message{};
            while (!StopRequested() && Dequeue(&message)) Handle(message);
        } else if (rc == ETIMEDOUT) {
            IdleTick();
        } else {
            KtLog(KtLogError, "Kt: Communicator::Loop: Queue wait failed with 0x%x (LastError=0x%x",
                  static_cast<unsigned>(rc), static_cast<unsigned>(errno));
            KtSleep(kWaitFailurePauseMs);
        }
    }
    KtLog(KtLogInfo, "Kt: Communicator thread stopped");
}

void Communicator::IdleTick() {
    CommunicatorClient* client = client_.load();
    if (client && client->CurrentConnectionState() == kConnectionConnecting) {
        // A failure thrown by PollWanCallState comes back from KtCall as a negative code and is
        // only logged.
        const KtResult code = KtCall([client] {
            const int state = client->PollWanCallState(kWanCallContext);
            client->HandleWanCallState(kWanCallContext, state);
            return KtSuccess;
        });
        if (code < 0) {
            KtLog(KtLogError, "Kt: Failed to get the state of the WWAN data call (0x%x)",
                  static_cast<unsigned>(code));
        }
    }
    bool pollNow = false;
    {
        // The counter moves before the query runs, so that polling switched
        // on again meanwhile starts over on the next idle second.
        ScopedLock lock(pollMutex_);
        // With polling off, the tick ends here and the counter stays where it is.
        if (!hsdpaPolling_) return;
        pollNow = pollCounter_ == 0;
        pollCounter_ = (pollCounter_ + 1) % kHsdpaPollEvery;
    }
    // The query is handled directly on this thread and never goes through the queue.
    if (pollNow) Handle(CommunicatorMessage{WM_QUERY_HSDPA_STATE, 0, 0});
}

void Communicator::Handle(const CommunicatorMessage& message) {
    CommunicatorClient* client = client_.load();
    switch (message.id) {
        case WM_NOTIFY_EVENT:
            // With a callback, the event's data passes to the application; without one, any record
            // it carries is released here.
            if (KtEventCallback callback = eventCallback_.load()) {
                callback(message.param, reinterpret_cast<int*>(message.data));
            } else {
                ReleaseOwnedData(message);
            }
            return;
        case WM_NOTIFY_ERROR: {
            // An error message with no pair is dropped without calling the callback.
            if (!message.data) return;
            const int* pair = reinterpret_cast<const int*>(message.data);
            if (KtErrorCallback callback = errorCallback_.load()) {
                callback(message.param, pair[0], pair[1]);
            }
            // The pair is released whether or not a callback was set.
            ReleaseErrorPair(message);
            return;
        }
        case WM_RELEASE_DEVICE:
            if (client) client->RequestExit(1);
            // The driver let go: detection starts afresh, reporting a card
            // that is still there as newly arrived.
            if (message.param == 1) PwForgetCard();
            return;
        case WM_PDP_CONTEXT_CHANGED:
            if (client) client->HandlePdpContextChange(message.param, message.data != 0);
            return;
        case WM_PS_REGISTRATION:
            if (client) client->HandlePacketSwitchedRegistration(message.param);
            return;
        case WM_QUERY_EDGE_STATE: {
            if (!client) return;
            const int state = client->CurrentDeviceState();
            // The EDGE query runs while the device is Found or Initialized, but only if the
            // command port may be used.
            if ((state == kDeviceFound || state == kDeviceInitialized) &&
                client->CommandPortUsable()) {
                client->RunEdgeQuery();
            }
            return;
        }
        case WM_QUERY_HSDPA_STATE:
            // The HSDPA query also needs an Initialized device and a usable command port.
            if (client && client->CurrentDeviceState() == kDeviceInitialized &&
                client->CommandPortUsable()) {
                client->RunHsdpaQuery();
            }
            return;
    }
}

}  // namespace GSM
