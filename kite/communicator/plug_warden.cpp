// SPDX-License-Identifier: LGPL-2.1-or-later
#include "kite/communicator/plug_warden.h"

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>

#include "kite/communicator/device_watch.h"
#include "kite/communicator/driver_scan.h"
#include "kite/frame/build_seam.h"
#include "kite/frame/event.h"
#include "kite/frame/log.h"
#include "kite/frame/mutex.h"

namespace {

constexpr unsigned kStopPollMs = 200;
constexpr int kStopPolls = 50;
// After a card node changed, the driver's other files may follow a moment
// later: scans this far apart follow, this many at most, until one sees
// the card arrive or leave.
constexpr unsigned kFollowUpScanMs = 10;
constexpr int kFollowUpScans = 50;

struct WardenState {
    RecursiveMutex recordMutex;  // guards record
    PwCardInfo record{};
    // Flags written by one thread and read by another.
    std::atomic<int> started{0};
    std::atomic<int> running{0};
    std::atomic<int> stopRequested{0};
    std::atomic<int> skipNextScan{0};
    std::atomic<PwListener> listener{nullptr};
    pthread_t monitor{};
    // Written by PwStop so that the monitor's pause ends at once, and set by
    // the monitor when it ends, so that PwStop returns at once: a one-shot
    // program should not wait out a scan pause at exit.
    int wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    Event stopped;

    WardenState() {
        PwEmptyRecord(record);
        stopped.Create(1, 0);
    }
};

// Never destroyed: a monitor thread or a late caller at process exit must
// not find the mutex gone, whatever the order of static destruction.
WardenState& State() {
    static WardenState* state = new WardenState;
    return *state;
}

void EmptyCurrentRecord() {
    WardenState& s = State();
    ScopedLock lock(s.recordMutex);
    PwEmptyRecord(s.record);
}

void Notify(int reason) {
    PwListener listener = State().listener.load();
    if (!listener) return;
    KtLog(KtLogInfo, "Pw: Sending notification via callback, reason=%d", reason);
    listener(reason);
}

// The record of the scan before, for the settling rule below.
struct LastScan {
    PwCardInfo record{};
    bool valid = false;
    // A card was seen arriving but not yet twice alike: scan again soon.
    bool arrivalPending = false;
};

// One scan; true when it reported a card arriving or leaving. The driver
// publishes a card its nodes first and then one role after another, and a
// scan may fall in between (right after a node change, or a regular scan
// that happens to): an arrival counts only once two scans in a row read the
// same record, so a card is never reported half-published. The second scan
// follows shortly after the first.
bool Scan(LastScan& last) {
    WardenState& s = State();
    last.arrivalPending = false;
    if (s.skipNextScan.exchange(0)) {
        // A pause that a stop request ends at once.
        pollfd wake{s.wakeFd, POLLIN, 0};
        poll(&wake, 1, static_cast<int>(LibraryTimings().scanPauseMs));
        return false;
    }
    bool wasPresent;
    {
        ScopedLock lock(s.recordMutex);
        wasPresent = s.record.cardState == PwCardStatePresent;
    }
    PwCardInfo fresh;
    if (!PwScanDriver(fresh)) {
        KtLog(KtLogWarning, "Pw: Driver is in inconsistent state, skipping card detection");
        return false;
    }
    const bool present = fresh.cardState == PwCardStatePresent;
    const bool settled = last.valid && std::memcmp(&last.record, &fresh, sizeof fresh) == 0;
    last.record = fresh;
    last.valid = true;
    // Only presence counts: a card whose ports moved is the same card.
    if (present == wasPresent) return false;
    last.arrivalPending = present && !settled;
    if (last.arrivalPending) return false;
    if (!present) PwEmptyRecord(fresh);
    {
        ScopedLock lock(s.recordMutex);
        s.record = fresh;
    }
    Notify(PwEventReasonCardEvent);
    return true;
}

// The regular pause between two scans, cut short when a card node changes.
// With the wake descriptor a stop request ends it at once, so it is one wait
// (one wake-up a second when idle); without it, two halves, so a stop
// request is seen within one.
bool PauseUntilNodeChange(DeviceWatch& watch) {
    WardenState& s = State();
    if (s.wakeFd >= 0)
        return watch.WaitForNodeChange(2 * LibraryTimings().scanPauseMs, s.stopRequested, s.wakeFd);
    if (watch.WaitForNodeChange(LibraryTimings().scanPauseMs, s.stopRequested, s.wakeFd))
        return true;
    return !s.stopRequested.load() &&
           watch.WaitForNodeChange(LibraryTimings().scanPauseMs, s.stopRequested, s.wakeFd);
}

// Takes over the watch PwStart made.
void* MonitorBody(void* watchPointer) {
    WardenState& s = State();
    s.running.store(1);
    KtLog(KtLogInfo, "Pw: Device monitor thread has started");
    std::unique_ptr<DeviceWatch> owned(static_cast<DeviceWatch*>(watchPointer));
    DeviceWatch& watch = *owned;
    int followUps = 0;
    LastScan last;
    while (!s.stopRequested.load()) {
        if (Scan(last)) followUps = 0;
        if (last.arrivalPending && followUps == 0) followUps = 1;
        bool nodeChanged = false;
        if (followUps > 0) {
            --followUps;
            nodeChanged = watch.WaitForNodeChange(kFollowUpScanMs, s.stopRequested, s.wakeFd);
            if (!nodeChanged) continue;
        } else {
            nodeChanged = PauseUntilNodeChange(watch);
        }
        if (nodeChanged) {
            KtLog(KtLogInfo, "Pw: Card node changed in /dev, scanning at once");
            followUps = kFollowUpScans;
        }
    }
    // The watch's descriptor is closed before the stop is announced, so a
    // caller of PwStop finds the library's descriptors as before PwStart.
    owned.reset();
    KtLog(KtLogInfo, "Pw: Device monitor thread has stopped");
    s.running.store(0);
    s.stopped.Set();
    return nullptr;
}

}  // namespace

int PwStart() {
    WardenState& s = State();
    if (s.started.load()) return 0;
    EmptyCurrentRecord();
    s.stopRequested.store(0);
    s.stopped.Reset();
    std::uint64_t pending = 0;
    while (s.wakeFd >= 0 && read(s.wakeFd, &pending, sizeof pending) > 0) {
    }
    // Marked running before the thread exists, so that a PwStop right after
    // PwStart still asks it to end instead of leaving it scanning.
    s.running.store(1);
    pthread_attr_t attributes;
    int rc = pthread_attr_init(&attributes);
    if (rc != 0) {
        s.running.store(0);
        return rc;
    }
    // Made here, so that the library's descriptors are all open once
    // start-up returns.
    auto watch = std::make_unique<DeviceWatch>();
    if (watch->Watching()) KtLog(KtLogInfo, "Pw: Watching /dev for the card's nodes");
    // Joined by PwStop, so that the thread is gone when PwStop returns.
    rc = pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_JOINABLE);
    if (rc == 0) rc = pthread_create(&s.monitor, &attributes, &MonitorBody, watch.get());
    pthread_attr_destroy(&attributes);
    if (rc != 0) {
        s.running.store(0);
        return rc;
    }
    watch.release();  // the thread owns it now
    s.started.store(1);
    return 0;
}

int PwStop() {
    WardenState& s = State();
    if (!s.started.load()) return 0;
    int result = 0;
    if (s.running.load()) {
        s.stopRequested.store(1);
        const std::uint64_t one = 1;
        if (s.wakeFd >= 0 && write(s.wakeFd, &one, sizeof one) < 0) {
            // A full counter still wakes the monitor; nothing else can fail.
        }
        // Steps of 200 ms, each ending as soon as the monitor has ended.
        for (int i = 0; i < kStopPolls && s.running.load(); ++i) s.stopped.Wait(kStopPollMs);
    }
    const bool stillRunning = s.running.exchange(0) != 0;
    if (!stillRunning) pthread_join(s.monitor, nullptr);
    if (stillRunning) {
        const unsigned id = static_cast<unsigned>(s.monitor);
        KtLog(KtLogWarning, "Pw: Monitor thread 0x%x did not stop, destroying it...", id);
        const int rc = pthread_cancel(s.monitor);
        if (rc != 0) {
            KtLog(KtLogError, "Pw: Thread cancellation for thread 0x%x failed with 0x%x", id, rc);
            result = rc;
        }
        // A cancelled thread ends at its next cancellation point; nobody
        // waits for it.
        pthread_detach(s.monitor);
    }
    s.started.store(0);
    EmptyCurrentRecord();
    return result;
}

int PwRegisterListener(PwListener listener) {
    WardenState& s = State();
    if (!s.started.load()) return PwErrorNotStarted;
    s.listener.store(listener);
    Notify(PwEventReasonListenerRegistered);
    return 0;
}

int PwUnregisterListener() {
    WardenState& s = State();
    if (!s.started.load()) return PwErrorNotStarted;
    s.listener.store(nullptr);
    return 0;
}

int PwGetCardInfo(PwCardInfo* record) {
    WardenState& s = State();
    if (!s.started.load()) return PwErrorNotStarted;
    if (!record || record->size != kPwCardInfoSize) return PwErrorRecordSize;
    ScopedLock lock(s.recordMutex);
    if (s.record.cardState != PwCardStatePresentAlternate && s.record.cardType == 0) {
        return PwErrorNoCard;
    }
    *record = s.record;
    return 0;
}

int PwForgetCard() {
    WardenState& s = State();
    EmptyCurrentRecord();
    s.skipNextScan.store(1);
    return 0;
}
