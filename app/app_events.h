// SPDX-License-Identifier: GPL-2.0-or-later
// The application's custom event types. Each is a plain command event with
// window id 0. Library notifications, the power signal and the dialogs reach
// the main window only as these events, queued through
// SarvoApp::PostToFrame, so every window is touched on the GUI thread alone.
#pragma once

#include <wx/event.h>

// Posted by the event bridge; the handlers read AppDeviceModel.
wxDECLARE_EVENT(EVT_DEVICE_STATE_CHANGED, wxCommandEvent);
wxDECLARE_EVENT(EVT_CONNECTION_STATE_CHANGED, wxCommandEvent);
wxDECLARE_EVENT(EVT_REGISTRATION_CHANGED, wxCommandEvent);
wxDECLARE_EVENT(EVT_SIGNAL_QUALITY_CHANGED, wxCommandEvent);
wxDECLARE_EVENT(EVT_NETWORK_STATUS_CHANGED, wxCommandEvent);
wxDECLARE_EVENT(EVT_QUERY_APN, wxCommandEvent);
wxDECLARE_EVENT(EVT_CHECK_PIN, wxCommandEvent);
// These two carry a library result code in the extra long.
wxDECLARE_EVENT(EVT_DEVICE_INIT_FAILED, wxCommandEvent);
wxDECLARE_EVENT(EVT_CONNECTION_ERROR, wxCommandEvent);
// A dialog has closed; the event object is the dialog that closed, so the
// main window forgets only that one (a refused PIN opens the next PIN
// dialog before the old one's closing event arrives).
wxDECLARE_EVENT(EVT_SETTINGS_CLOSED, wxCommandEvent);
wxDECLARE_EVENT(EVT_PIN_DIALOG_CLOSED, wxCommandEvent);
// The card's message storage changed (a message arrived); the messages
// window reads it again.
wxDECLARE_EVENT(EVT_MESSAGES_CHANGED, wxCommandEvent);
// A message the card delivered without storing it: number in the string,
// a newline, then the text.
wxDECLARE_EVENT(EVT_MESSAGE_DELIVERED, wxCommandEvent);
// A USSD message the network sent on its own: the text in the string, the
// status in the int.
wxDECLARE_EVENT(EVT_USSD_RECEIVED, wxCommandEvent);
// The system is about to suspend (forwarded SIGPWR, or logind's
// PrepareForSleep), and it has woken up again (logind).
wxDECLARE_EVENT(EVT_STANDBY, wxCommandEvent);
wxDECLARE_EVENT(EVT_RESUMED, wxCommandEvent);
// Queued by PasswordCtrl on its own dialog; the event object is the control.
wxDECLARE_EVENT(EVT_PIN_TEXT_CHANGED, wxCommandEvent);

// A fresh event of the given type with window id 0.
wxCommandEvent MakeAppEvent(wxEventType type);

// Posts through SarvoApp::PostToFrame when the running application is a
// SarvoApp; otherwise drops the event. Returns whether it was queued.
bool PostToMainFrame(wxCommandEvent& event);
