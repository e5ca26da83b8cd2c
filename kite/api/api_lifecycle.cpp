// SPDX-License-Identifier: LGPL-2.1-or-later
// KtInitialize, KtUninitialize and the calls that work without a card.
#include <cstdlib>

#include "kite/communicator/card_info.h"
#include "kite/communicator/communicator.h"
#include "kite/communicator/plug_warden.h"
#include "kite/connection/ndis_connection.h"
#include "kite/device/device.h"
#include "kite/frame/api_call.h"
#include "kite/frame/kite_version.h"
#include "kite/frame/library.h"
#include "kite/frame/log.h"
#include "kite/kite.h"

bool KtDeviceGoingDown() {
    return GSM::TheDevice().IsGoingDown() != 0;
}

KtResult KtInitialize(const void* reserved, KtEventCallback onEvent, KtErrorCallback onError) {
    if (KtLibraryInitialized()) return KtSuccess;
    ScopedLock lock(KtInterfaceLock());
    KtLogNotice("Kt: Kite v%d.%d.%d.%d (%s library)", KITE_VERSION_MAJOR, KITE_VERSION_MINOR,
                KITE_VERSION_PATCH, KITE_VERSION_TWEAK, "MBCS");
    // The device code that runs while card detection starts checks the flag.
    KtSetLibraryInitialized(1);
    // The data connection is ready before a card can be opened.
    GSM::TheDevice().AttachConnection(&GSM::TheNdisConnection());
    GSM::TheNdisConnection().Prepare();
    GSM::Communicator& communicator = GSM::TheCommunicator();
    communicator.SetClient(&GSM::TheDevice());
    const KtResult rc = communicator.Initialize(reserved, onEvent, onError);
    if (rc < 0) {
        KtSetLibraryInitialized(0);
        return rc;
    }
    KtLogNotice("Kt: Library has been initialized");
    return KtSuccess;
}

KtResult KtUninitialize() {
    if (!KtLibraryInitialized()) return KtSuccess;
    // Card detection first: a card event arriving while the device ends
    // would start the card up again on the monitor's thread, beside Exit.
    GSM::TheCommunicator().ShutdownCardDetection();
    GSM::TheDevice().Exit(1);
    GSM::TheCommunicator().Shutdown();
    KtSetLibraryInitialized(0);
    KtLogNotice("Kt: Library has been shut down");
    return KtSuccess;
}

int KtIsInitialized() {
    return KtLibraryInitialized();
}

KtResult KtSetCallbacks(KtEventCallback onEvent, KtErrorCallback onError) {
    ScopedLock lock(KtInterfaceLock());
    return GSM::TheCommunicator().SetCallbacks(onEvent, onError);
}

int KtGetCardInfo(PwCardInfo* record) {
    return PwGetCardInfo(record);
}

KtResult KtSetLog(int on, KtLogCallback callback) {
    KtSetLogSink(callback);
    KtSetLogging(on != 0);
    return KtSuccess;
}

KtResult KtFreeMemory(void* block) {
    std::free(block);
    return KtSuccess;
}
