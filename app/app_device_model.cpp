// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/app_device_model.h"

#include "app/app_events.h"
#include "app/app_library.h"
#include "app/device_values.h"
#include "app/window_rules.h"

// Constant-initialised (a constexpr mutex and zeroed values), so it exists
// before any other static object could use it.
AppDeviceModel AppDeviceModel::record;

// Home and roaming registration both count.
bool DeviceSnapshot::IsRegistered() const {
    return registrationState == ModemState::Registered ||
           registrationState == ModemState::RegisteredRoaming;
}

// Runs at process exit for the static record, after main has returned.
AppDeviceModel::~AppDeviceModel() {
    Uninitialize();
}

KtResult AppDeviceModel::Initialize() {
    AppLibrary* library = TheAppLibrary();
    if (!library) return KtErrorNotInitialized;
    // A library that already runs keeps the callbacks it was started with; success is returned
    // without starting it again.
    if (library->IsInitialized()) return KtSuccess;
    return library->Initialize(&AppDeviceModel::OnLibraryEvent, &AppDeviceModel::OnLibraryError);
}

KtResult AppDeviceModel::Uninitialize() {
    AppLibrary* library = TheAppLibrary();
    if (library && library->IsInitialized()) library->Uninitialize();
    return KtSuccess;
}

bool AppDeviceModel::IsRegistered() {
    return Snapshot().IsRegistered();
}

void AppDeviceModel::UpdateNetworkStatus() {
    {
        // The row is computed and compared under the lock, and the lock is released before the
        // event is posted.
        std::lock_guard<std::mutex> guard(record.lock);
        DeviceSnapshot& v = record.values;
        const int status =
            NetworkStatusFor(v.IsRegistered(), v.technology, v.edgeState, v.hsdpaState);
        // An unchanged row posts nothing, so repeated notifications with the same values send no
        // event.
        if (status == v.networkStatus) return;
        v.networkStatus = status;
    }
    wxCommandEvent event = MakeAppEvent(EVT_NETWORK_STATUS_CHANGED);
    PostToMainFrame(event);
}

// Each getter below takes its own snapshot, so two getter calls can see two different updates;
// read several fields from one Snapshot() to keep them consistent.
DeviceSnapshot AppDeviceModel::Snapshot() {
    std::lock_guard<std::mutex> guard(record.lock);
    return record.values;
}

int AppDeviceModel::GetDeviceState() {
    return Snapshot().deviceState;
}
int AppDeviceModel::GetRegistrationState() {
    return Snapshot().registrationState;
}
int AppDeviceModel::GetConnectionState() {
    return Snapshot().connectionState;
}
int AppDeviceModel::GetSignalQuality() {
    return Snapshot().signalQuality;
}
std::string AppDeviceModel::GetOperatorName() {
    return Snapshot().operatorName;
}
int AppDeviceModel::GetTechnology() {
    return Snapshot().technology;
}
int AppDeviceModel::GetNetworkStatus() {
    return Snapshot().networkStatus;
}
int AppDeviceModel::GetEdgeState() {
    return Snapshot().edgeState;
}
int AppDeviceModel::GetHsdpaState() {
    return Snapshot().hsdpaState;
}

void AppDeviceModel::Reset() {
    std::lock_guard<std::mutex> guard(record.lock);
    record.values = DeviceSnapshot();
}
