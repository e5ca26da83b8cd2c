// SPDX-License-Identifier: GPL-2.0-or-later
#include "tests/app/app_test_support.h"

#include <stdlib.h>
#include <wx/app.h>
#include <wx/window.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "app/apn_suggestion.h"
#include "app/app_device_model.h"
#include "app/app_events.h"
#include "app/app_settings.h"
#include "app/desktop_notifier.h"
#include "app/frame_main.h"
#include "app/message_box.h"
#include "app/program_end.h"
#include "app/sarvo_app.h"

namespace {

// The notifications of the running case, null between cases.
std::vector<NotificationCall>* gNotificationsShown = nullptr;

}  // namespace

// The window's notifications, recorded instead of shown: this definition
// replaces the program's (weak) one in the test program.
void ShowDesktopNotification(const std::string& summary, const std::string& body,
                             std::function<void()> onClick) {
    // Outside a case the pointer is null and the notification is dropped.
    if (gNotificationsShown) gNotificationsShown->push_back({summary, body, onClick});
}

using testing::_;
using testing::Invoke;
using testing::Return;

// Each default answers from the public fields at call time, since the lambdas capture this, so a
// case changes a field and the next call sees it.
FakeLibrary::FakeLibrary() {
    ON_CALL(*this, IsInitialized()).WillByDefault(Return(0));
    ON_CALL(*this, GetDeviceState(_)).WillByDefault(Invoke([this](int* out) {
        *out = device.deviceState;
        return KtSuccess;
    }));
    ON_CALL(*this, GetConnectionState(_)).WillByDefault(Invoke([this](int* out) {
        *out = device.connectionState;
        return KtSuccess;
    }));
    ON_CALL(*this, GetPacketSwitchedState(_)).WillByDefault(Invoke([this](int* out) {
        *out = device.packetSwitchedState;
        return KtSuccess;
    }));
    ON_CALL(*this, GetOperatorName(_, _, _))
        .WillByDefault(Invoke([this](char* buffer, unsigned size, int* technology) {
            // The copy stops at size - 1 bytes and the last byte is set to NUL, so a long operator
            // name is cut rather than overrunning the buffer.
            std::strncpy(buffer, device.operatorName.c_str(), size - 1);
            buffer[size - 1] = '\0';
            *technology = device.technology;
            return KtSuccess;
        }));
    ON_CALL(*this, GetEdgeNetworkState(_)).WillByDefault(Invoke([this](int* out) {
        *out = device.edgeState;
        return KtSuccess;
    }));
    ON_CALL(*this, GetHsdpaNetworkState(_)).WillByDefault(Invoke([this](int* out) {
        *out = device.hsdpaState;
        return KtSuccess;
    }));
    ON_CALL(*this, GetSignalQuality(_, _)).WillByDefault(Invoke([this](int* out, int*) {
        *out = device.signalQuality;
        return KtSuccess;
    }));
    ON_CALL(*this, GetPdpContext(_, _, _))
        .WillByDefault(Invoke([this](int, char* buffer, unsigned size) {
            std::strncpy(buffer, storedApn.c_str(), size - 1);
            return KtSuccess;
        }));
    ON_CALL(*this, GetPinState(_)).WillByDefault(Invoke([this](int* out) {
        *out = pinState;
        return KtSuccess;
    }));
    // The PUK counter is fixed at 10; only the PIN counter follows pinAttempts.
    ON_CALL(*this, GetPinRetryCounters(_, _)).WillByDefault(Invoke([this](int* pin, int* puk) {
        *pin = pinAttempts;
        *puk = 10;
        return KtSuccess;
    }));
    ON_CALL(*this, GetImsi(_, _)).WillByDefault(Invoke([this](char* buffer, unsigned size) {
        // snprintf cuts the IMSI to size - 1 characters and always ends it with NUL.
        std::snprintf(buffer, size, "%s", imsi.c_str());
        return KtSuccess;
    }));
    ON_CALL(*this, GetOperatorCode(_, _)).WillByDefault(Invoke([this](char* buffer, unsigned size) {
        std::snprintf(buffer, size, "%s", operatorCode.c_str());
        return KtSuccess;
    }));
    ON_CALL(*this, ScanNetworks(_)).WillByDefault(Invoke([this](std::vector<NetworkEntry>* out) {
        *out = networks;
        return KtSuccess;
    }));
    ON_CALL(*this, ListSmsMessages(_)).WillByDefault(Invoke([this](std::vector<SmsRecord>* out) {
        *out = messages;
        return KtSuccess;
    }));
    // Looks the message up by its card index, not by its position in the vector; an index that is
    // not present gives the CMS error 321.
    ON_CALL(*this, ReadSmsMessage(_, _)).WillByDefault(Invoke([this](int index, SmsRecord* out) {
        for (const SmsRecord& m : messages) {
            if (m.index == index) {
                *out = m;
                return KtSuccess;
            }
        }
        return KtCmsError(321);
    }));
    // Erasing the record shrinks what ListSmsMessages returns and the used count that
    // GetSmsStorageState reports, so a deleted message frees its slot.
    ON_CALL(*this, DeleteSmsMessage(_)).WillByDefault(Invoke([this](int index) {
        for (auto it = messages.begin(); it != messages.end(); ++it) {
            if (it->index == index) {
                messages.erase(it);
                return KtSuccess;
            }
        }
        return KtCmsError(321);
    }));
    ON_CALL(*this, ListJoinedSmsMessages(_)).WillByDefault(Return(KtErrorNotSupported));
    ON_CALL(*this, SendSmsText(_, _, _, _)).WillByDefault(Return(KtErrorNotSupported));
    ON_CALL(*this, MaxSmsParts()).WillByDefault(Return(1));
    // In the fake, used is the size of messages, so a case fills the card by adding records, and
    // storageTotal sets its capacity.
    ON_CALL(*this, GetSmsStorageState(_, _)).WillByDefault(Invoke([this](int* total, int* used) {
        *total = storageTotal;
        *used = static_cast<int>(messages.size());
        return KtSuccess;
    }));
}

// AddFilter makes wx pass every event of every handler through FilterEvent; the destructor's
// RemoveFilter stops that before the object goes.
AppEventRecorder::AppEventRecorder() {
    wxEvtHandler::AddFilter(this);
}

AppEventRecorder::~AppEventRecorder() {
    wxEvtHandler::RemoveFilter(this);
}

// Only the listed types are recorded; any other event passes through unrecorded.
int AppEventRecorder::FilterEvent(wxEvent& event) {
    static const wxEventType kAppTypes[] = {
        EVT_DEVICE_STATE_CHANGED,
        EVT_CONNECTION_STATE_CHANGED,
        EVT_REGISTRATION_CHANGED,
        EVT_SIGNAL_QUALITY_CHANGED,
        EVT_NETWORK_STATUS_CHANGED,
        EVT_QUERY_APN,
        EVT_CHECK_PIN,
        EVT_DEVICE_INIT_FAILED,
        EVT_CONNECTION_ERROR,
        EVT_SETTINGS_CLOSED,
        EVT_PIN_DIALOG_CLOSED,
        EVT_STANDBY,
        EVT_PIN_TEXT_CHANGED,
        EVT_MESSAGES_CHANGED,
        EVT_MESSAGE_DELIVERED,
        EVT_USSD_RECEIVED,
        wxEVT_CLOSE_WINDOW,
    };
    for (wxEventType type : kAppTypes) {
        if (event.GetEventType() != type) continue;
        Seen entry{type, 0, event.GetEventObject(), "", 0};
        // Only command events carry the long, the string and the int, so other recorded events
        // keep 0 and an empty string.
        if (auto* command = dynamic_cast<wxCommandEvent*>(&event)) {
            entry.extra = command->GetExtraLong();
            entry.text = command->GetString();
            entry.number = command->GetInt();
        }
        seen.push_back(entry);
        break;
    }
    // Event_Skip lets every event go on to its handlers as usual; the recorder only observes.
    return Event_Skip;
}

std::vector<wxEventType> AppEventRecorder::Types() const {
    std::vector<wxEventType> types;
    for (const Seen& s : seen) types.push_back(s.type);
    return types;
}

void AppTest::SetUp() {
    // GTEST_SKIP returns from SetUp before anything is installed. TearDown still runs, and the
    // empty configDirectory and null app make it pass over those parts.
    if (NeedsDisplay() && !GuiAvailable()) GTEST_SKIP() << GuiUnavailableReason();
    AppDeviceModel::Reset();
    SetAppLibrary(&library);
    gNotificationsShown = &notificationsShown;
    // Each box is recorded, then answered from the front of answers, first queued first used; an
    // empty queue answers wxOK.
    SetMessageBoxResponder(
        [this](const wxString& text, const wxString& caption, long style, wxWindow* parent) {
            boxes.push_back({text, caption, style, parent});
            if (answers.empty()) return static_cast<int>(wxOK);
            const int answer = answers.front();
            answers.pop_front();
            return answer;
        });
    app = SarvoApp::Get();
    // Each case has its own, empty configuration directory.
    char directory[] = "/tmp/app-settings-XXXXXX";
    ASSERT_NE(mkdtemp(directory), nullptr);
    configDirectory = directory;
    // Both XDG variables point into the case's directory, and Reload then reads settings from the
    // new, empty place, which gives the defaults.
    setenv("XDG_CONFIG_HOME", directory, 1);
    setenv("XDG_DATA_HOME", (configDirectory + "/data").c_str(), 1);
    AppSettings::Reload();
    // The chooser records the offered rows and returns apnAnswer, which stays -1 unless the case
    // sets it.
    SetApnChooser([this](const wxArrayString& rows) {
        offeredApns.assign(rows.begin(), rows.end());
        return apnAnswer;
    });
}

void AppTest::TearDown() {
    if (app) {
        // Destroy only schedules the window's deletion; Pump carries it out before the frame is
        // detached.
        if (FrameMain* open = app->Frame()) {
            open->Destroy();
            Pump();
        }
        app->AttachFrame(nullptr);
    }
    gNotificationsShown = nullptr;
    SetMessageBoxResponder({});
    SetApnChooser({});
    // No work of the end thread may reach the fake library once it is gone.
    ProgramEnd::Run([] {});
    SetAppLibrary(nullptr);
    AppDeviceModel::Reset();
    // Unsetting the variables and reloading again stops the settings from pointing at a directory
    // that has been removed.
    if (!configDirectory.empty()) {
        std::filesystem::remove_all(configDirectory);
        unsetenv("XDG_CONFIG_HOME");
        unsetenv("XDG_DATA_HOME");
        AppSettings::Reload();
    }
}

FrameMain* AppTest::OpenMainWindow() {
    // The window is owned by wx, not by the test; TearDown destroys it.
    frame = new FrameMain("Wayfarerlink Connect");
    app->AttachFrame(frame);
    frame->Show();
    Pump();
    return frame;
}

void AppTest::Pump() {
    if (!wxTheApp) return;
    // Several rounds are needed because handling an event or an idle call can queue more. Each
    // round starts with the end thread's queue, so anything it posts back is handled in the same
    // round.
    for (int round = 0; round < 4; ++round) {
        // What the window handed to the end thread is done too.
        ProgramEnd::Run([] {});
        wxTheApp->ProcessPendingEvents();
        wxTheApp->ProcessIdle();
        wxYield();
    }
}

void AppTest::Notify(int kind) {
    // No data travels with the event; the fields set just before are what the fake getters then
    // report.
    AppDeviceModel::OnLibraryEvent(kind, nullptr);
    Pump();
}

void AppTest::SetDeviceState(int state) {
    library.device.deviceState = state;
    Notify(EventDeviceState);
}

void AppTest::SetRegistration(int state, const std::string& operatorName, int technology) {
    library.device.packetSwitchedState = state;
    library.device.operatorName = operatorName;
    library.device.technology = technology;
    Notify(EventPacketSwitchedState);
}

void AppTest::SetConnectionState(int state) {
    library.device.connectionState = state;
    Notify(EventConnectionState);
}

void AppTest::SetSignalQuality(int value) {
    library.device.signalQuality = value;
    Notify(EventSignalQuality);
}

void AppTest::MakeReady() {
    // Device state first, then registration, each delivered and pumped in turn, so the window sees
    // them in that order.
    SetDeviceState(2);
    SetRegistration(1, "Testnet", 1);
}

// Builds the text a failure box is expected to show: the sentence, a newline, then the code in
// FormatResultCode's form after 0x, in parentheses.
wxString BoxText(const char* text, KtResult code) {
    return wxString(text) + "\n(Error=0x" + FormatResultCode(code) + ")";
}
