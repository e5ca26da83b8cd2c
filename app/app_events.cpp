// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/app_events.h"

#include "app/sarvo_app.h"

// Each wxDEFINE_EVENT allocates its type with wxNewEventType during static
// initialisation, before main runs.
wxDEFINE_EVENT(EVT_DEVICE_STATE_CHANGED, wxCommandEvent);
wxDEFINE_EVENT(EVT_CONNECTION_STATE_CHANGED, wxCommandEvent);
wxDEFINE_EVENT(EVT_REGISTRATION_CHANGED, wxCommandEvent);
wxDEFINE_EVENT(EVT_SIGNAL_QUALITY_CHANGED, wxCommandEvent);
wxDEFINE_EVENT(EVT_NETWORK_STATUS_CHANGED, wxCommandEvent);
wxDEFINE_EVENT(EVT_QUERY_APN, wxCommandEvent);
wxDEFINE_EVENT(EVT_CHECK_PIN, wxCommandEvent);
wxDEFINE_EVENT(EVT_DEVICE_INIT_FAILED, wxCommandEvent);
wxDEFINE_EVENT(EVT_CONNECTION_ERROR, wxCommandEvent);
wxDEFINE_EVENT(EVT_SETTINGS_CLOSED, wxCommandEvent);
wxDEFINE_EVENT(EVT_PIN_DIALOG_CLOSED, wxCommandEvent);
wxDEFINE_EVENT(EVT_STANDBY, wxCommandEvent);
wxDEFINE_EVENT(EVT_MESSAGES_CHANGED, wxCommandEvent);
wxDEFINE_EVENT(EVT_MESSAGE_DELIVERED, wxCommandEvent);
wxDEFINE_EVENT(EVT_USSD_RECEIVED, wxCommandEvent);
wxDEFINE_EVENT(EVT_RESUMED, wxCommandEvent);
wxDEFINE_EVENT(EVT_PIN_TEXT_CHANGED, wxCommandEvent);

// Window id 0, the same for every custom event.
wxCommandEvent MakeAppEvent(wxEventType type) {
    return wxCommandEvent(type, 0);
}

bool PostToMainFrame(wxCommandEvent& event) {
    // When Get gives null (no SarvoApp running), nothing is queued and false is returned;
    // otherwise the frame's PostToFrame result is passed back.
    SarvoApp* app = SarvoApp::Get();
    return app && app->PostToFrame(event);
}
