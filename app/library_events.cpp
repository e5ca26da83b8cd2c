// SPDX-License-Identifier: GPL-2.0-or-later
// The library's two callbacks: notification in, mirrored value and window
// event out. They run on the library's Communicator thread and never touch
// a window.
#include <cstdint>
#include <cstring>

#include "app/app_device_model.h"
#include "app/app_events.h"
#include "app/app_library.h"
#include "app/app_log.h"
#include "app/device_values.h"

namespace {

// The error notification's kind for a card the library could not take.
constexpr int kErrorKindCard = 2;

void Post(wxEventType type) {
    wxCommandEvent event = MakeAppEvent(type);
    PostToMainFrame(event);
}

void PostWithCode(wxEventType type, int code) {
    wxCommandEvent event = MakeAppEvent(type);
    event.SetExtraLong(code);
    PostToMainFrame(event);
}

}  // namespace

void AppDeviceModel::OnLibraryEvent(int kind, int* data) {
    AppLogPrintf("Event %d occured\n", kind);
    AppLibrary* library = TheAppLibrary();
    if (!library) return;

    // A getter that fails ends the handling: nothing changes, nothing is posted.
    int value = 0;
    switch (kind) {
        case EventDeviceState: {
            if (library->GetDeviceState(&value) < 0) return;
            {
                std::lock_guard<std::mutex> guard(record.lock);
                record.values.deviceState = value;
            }
            Post(EVT_DEVICE_STATE_CHANGED);
            if (value == ModemState::Found) {
                // The full set-up runs right here; the library reports
                // Initialized through a further notification.
                const KtResult result = library->InitDevice(1, 0);
                if (result < 0) {
                    AppLogPrintf("Failed to initialize! (0x%x)\n", static_cast<unsigned>(result));
                    PostWithCode(EVT_DEVICE_INIT_FAILED, result);
                }
            } else if (value == ModemState::Initialized) {
                // The stored APN is read before the PIN is checked.
                Post(EVT_QUERY_APN);
                Post(EVT_CHECK_PIN);
            }
            return;
        }
        case EventConnectionState: {
            if (library->GetConnectionState(&value) < 0) return;
            {
                std::lock_guard<std::mutex> guard(record.lock);
                record.values.connectionState = value;
            }
            Post(EVT_CONNECTION_STATE_CHANGED);
            return;
        }
        case EventPacketSwitchedState: {
            if (library->GetPacketSwitchedState(&value) < 0) return;
            const bool registered =
                value == ModemState::Registered || value == ModemState::RegisteredRoaming;
            DeviceSnapshot current = Snapshot();
            if (registered) {
                // Its result is not checked: the name and technology keep
                // whatever the call left in them.
                library->GetOperatorName(current.operatorName, sizeof current.operatorName,
                                         &current.technology);
                current.operatorName[sizeof current.operatorName - 1] = '\0';
            }
            {
                std::lock_guard<std::mutex> guard(record.lock);
                if (registered) {
                    std::memcpy(record.values.operatorName, current.operatorName,
                                sizeof current.operatorName);
                    record.values.technology = current.technology;
                }
                record.values.registrationState = value;
            }
            Post(EVT_REGISTRATION_CHANGED);
            UpdateNetworkStatus();
            return;
        }
        case EventEdgeState: {
            if (library->GetEdgeNetworkState(&value) < 0) return;
            {
                std::lock_guard<std::mutex> guard(record.lock);
                record.values.edgeState = value;
            }
            UpdateNetworkStatus();
            return;
        }
        case EventHsdpaState: {
            if (library->GetHsdpaNetworkState(&value) < 0) return;
            {
                std::lock_guard<std::mutex> guard(record.lock);
                record.values.hsdpaState = value;
            }
            UpdateNetworkStatus();
            return;
        }
        case EventSignalQuality: {
            if (library->GetSignalQuality(&value, nullptr) < 0) return;
            {
                std::lock_guard<std::mutex> guard(record.lock);
                record.values.signalQuality = value;
            }
            Post(EVT_SIGNAL_QUALITY_CHANGED);
            return;
        }
        case EventMessageStored:
            // The storage index of the new message travels in the event.
            PostWithCode(EVT_MESSAGES_CHANGED, static_cast<int>(reinterpret_cast<intptr_t>(data)));
            return;
        case EventMessageReceived: {
            // The record is ours from the call on: its number and text travel
            // in the event, the record goes back.
            if (const auto* record = reinterpret_cast<const SmsRecord*>(data)) {
                wxCommandEvent event = MakeAppEvent(EVT_MESSAGE_DELIVERED);
                event.SetString(FromLibraryText(record->number) + "\n" +
                                FromLibraryText(record->text));
                PostToMainFrame(event);
            }
            library->FreeMemory(data);
            return;
        }
        case EventUssdReceived: {
            if (const auto* record = reinterpret_cast<const UssdReply*>(data)) {
                wxCommandEvent event = MakeAppEvent(EVT_USSD_RECEIVED);
                event.SetString(FromLibraryText(record->text));
                event.SetInt(record->status);
                PostToMainFrame(event);
            }
            library->FreeMemory(data);
            return;
        }
        case EventStatusReport:
            // The record is ours from the call on; the program has no use for it.
            library->FreeMemory(data);
            return;
        case EventWcdmaSignalQuality:
        case EventVoiceState:
        case EventSimState:
            return;
    }
}

void AppDeviceModel::OnLibraryError(int kind, int code, int extra) {
    // A card the library could not take (another program has it) stays out
    // of reach until that program lets go; the window names the program.
    if (kind == kErrorKindCard) {
        wxCommandEvent event = MakeAppEvent(EVT_DEVICE_INIT_FAILED);
        event.SetExtraLong(code);
        char holder[512] = "";
        AppLibrary* library = TheAppLibrary();
        if (library && library->GetPortHolder(holder, sizeof holder) >= 0) {
            event.SetString(FromLibraryText(holder));
        }
        PostToMainFrame(event);
        return;
    }
    // The connection state itself changes through its own notification.
    PostWithCode(EVT_CONNECTION_ERROR, code);
}
