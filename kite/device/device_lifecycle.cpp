// SPDX-License-Identifier: LGPL-2.1-or-later
// Opening and releasing the card in step with card detection.
#include <cstring>
#include <string>

#include "kite/communicator/communicator.h"
#include "kite/communicator/plug_warden.h"
#include "kite/device/connection.h"
#include "kite/device/device.h"
#include "kite/frame/build_seam.h"
#include "kite/frame/library.h"
#include "kite/frame/log.h"
#include "kite/frame/node_users.h"
#include "kite/frame/platform_root.h"

namespace GSM {

namespace {

// The kind of error notification for a card that could not be taken.
constexpr int kErrorKindCard = 2;
static_assert(kErrorKindCard == KtErrorKindCard, "public error kind");

}  // namespace

Device::Device() {
    PwEmptyRecord(cardInfo_);
}

Device::~Device() {
    if (GetDeviceState() != NotFound) Exit(1);
    // The receiver calls this object's operations; it must be gone first.
    Close();
}

Device& TheDevice() {
    // The Communicator is built first so that it is destroyed last: the
    // device's destructor may still post to it.
    TheCommunicator();
    static Device device;
    return device;
}

PwCardInfo Device::CardInfo() const {
    ScopedLock lock(cardInfoMutex_);
    return Record();
}

PwCardInfo Device::Record() const {
    PwCardInfo record = cardInfo_;
    if (record.cardState != 0) AdjustCardRecord(record);
    return record;
}

int Device::Init(int refreshAll) {
    if (GetDeviceState() != NotFound) {
        KtLog(KtLogInfo,
              "Kt: Device::Init(): Card has already been initialized, ignoring init request..");
        return 1;
    }
    if (initializing_.exchange(1) != 0) {
        KtLog(KtLogInfo,
              "Kt: Device::Init(): Card is currently initializing, ignoring init request..");
        return 1;
    }
    KtLog(KtLogInfo, "Kt: Device::Init request arrived");

    const PwCardInfo card = CardInfo();
    try {
        const std::string path = KtRooted(card.ports[PwPortApplication]);
        Open(path.c_str(), card.portPreconfigured ? 0 : 1);
    } catch (KtResult code) {
        KtLog(KtLogError, "Kt: Device::Init(): Application port could not be opened (0x%x)",
              static_cast<unsigned>(code));
        if (code == KtErrorCardInUse || code == KtErrorPortHeld) {
            // Nothing else would tell the application why the card it sees
            // stays out of reach. It hears at the library's start and when
            // the holder changes, not at every new attempt.
            const std::string holder = KtPortHolderSentence();
            if (holder != reportedHolder_ || refreshAll) {
                reportedHolder_ = holder;
                TheCommunicator().PostError(kErrorKindCard, code, 0);
            }
            // Card detection reports a card it forgot as arriving anew a
            // scan later: the card is taken up as soon as the port is let
            // go, without a restart.
            PwForgetCard();
        }
        initializing_.store(0);
        if (refreshAll) ResetState(0, 1);
        return code;
    }

    reportedHolder_.clear();
    currentConnection_ = connection_;
    if (currentConnection_ != nullptr) {
        const KtResult rc = currentConnection_->Init();
        if (rc < 0) {
            KtLog(KtLogError, "Kt: Device::Init(): Could not initialize data device (0x%x)",
                  static_cast<unsigned>(rc));
            ClosePort();
            initializing_.store(0);
            return rc;
        }
    }

    KtLog(KtLogInfo, "Kt: ********** CARD DETECTED: %s **********", CardTypeLabel(card.cardType));
    ResetState(1, refreshAll);
    initializing_.store(0);
    // The driver may have let go while the port was being opened: its
    // release found no card to release then, so it is done here.
    if (IsGoingDown()) {
        KtLog(KtLogInfo, "Kt: Device::Init(): Driver let go during the start");
        Exit(0);
        return KtErrorDeviceNotAvailable;
    }
    return 1;
}

void Device::ClosePort() {
    SetClosing(1);
    SetGoingDown(1);
    KtLog(KtLogInfo, "Kt: Device is going down...");
    Answers().Abort();
    Close();
    SetClosing(0);
}

int Device::Exit(int disconnectFirst) {
    if (GetDeviceState() == NotFound) {
        KtLog(KtLogInfo, "Kt: Device::Exit(): Card is not initialized, ignoring exit request..");
        return 1;
    }
    if (exiting_.exchange(1) != 0) {
        KtLog(KtLogInfo,
              "Kt: Device::Exit(): Card is currently uninitializing, ignoring exit request..");
        return 1;
    }
    KtLog(KtLogInfo, "Kt: Device::Exit request arrived");
    try {
        if (currentConnection_ != nullptr) currentConnection_->Exit(disconnectFirst);
        ResetState(0, 0);
        ClosePort();
    } catch (KtResult) {
        // Releasing the card must always complete; the failure was logged
        // where it happened.
    }
    exiting_.store(0);
    return 1;
}

void Device::UpdateCardState(int reason) {
    // Card events come from the detection's monitor thread and, once, from
    // the thread that registers for them: the card is taken up or down by
    // one of them at a time, in the interface's lock order.
    ScopedLock interfaceLock(KtInterfaceLock());
    const int refreshAll =
        (reason == PwEventReasonListenerRegistered || reason == PwEventReasonWakeUp) ? 1 : 0;
    PwCardInfo card;
    PwEmptyRecord(card);
    if (!KtLibraryInitialized()) {
        ScopedLock lock(cardInfoMutex_);
        cardInfo_.size = kPwCardInfoSize;
        return;
    }
    const int status = PwGetCardInfo(&card);
    bool present = status == 0 && card.cardState == PwCardStatePresent;
    if (status != 0) {
        card.cardType = 0;
        card.cardState = 0;
        if (status != PwErrorNoCard) {
            KtLog(KtLogError, "Kt: Device::UpdateCardState(): PwGetCardInfo failed with 0x%x",
                  static_cast<unsigned>(status));
        }
    }
    {
        ScopedLock lock(cardInfoMutex_);
        if (status == 0) {
            cardInfo_ = card;
        } else {
            cardInfo_.cardType = 0;
            cardInfo_.cardState = 0;
        }
    }
    if (present) {
        Init(refreshAll);
    } else if (!refreshAll || GetDeviceState() != NotFound) {
        Exit(reason == PwEventReasonStandby ? 1 : 0);
    } else {
        ResetState(0, 1);
    }
}

void Device::OnDriverReleased() {
    // The card is gone. The release runs on the Communicator and needs the
    // interface lock, which a command in progress holds: that command, and
    // every one after it, must fail now rather than wait out its budget on
    // a port nobody answers.
    SetGoingDown(1);
    Answers().Abort();
    TheCommunicator().PostReleaseDevice(1);
}

}  // namespace GSM
