// SPDX-License-Identifier: GPL-2.0-or-later
// The main window: a small fixed-size frame holding PanelMain. It receives
// every custom event of the application, turns library notifications into
// widget updates, reads the APN and checks the SIM PIN when the card is
// ready, opens the PIN and settings dialogs, connects and disconnects, and
// asks before it closes an active connection. GUI thread only.
#pragma once

#include <wx/frame.h>
#include <wx/weakref.h>

#include <chrono>

#include "app/dlg_pin.h"
#include "app/dlg_settings.h"
#include "app/frame_details.h"
#include "app/frame_messages.h"
#include "app/reconnect_timer.h"
#include "profile/connection_policy.h"

class PanelMain;
class wxContextMenuEvent;

class FrameMain : public wxFrame {
  public:
    explicit FrameMain(const wxString& title);
    ~FrameMain() override;

    PanelMain* Panel() const { return panel; }
    DlgPin* PinDialog() const { return pinDialog.get(); }
    DlgSettings* SettingsDialog() const { return settingsDialog.get(); }
    FrameMessages* MessagesWindow() const { return messagesWindow.get(); }
    // Opens the messages window, or raises the one that is open.
    void OpenMessages();
    const wxString& Apn() const { return apn; }
    // Set once the window has decided to close; from then on PostToFrame
    // drops every event for it. Written under the posting gate.
    bool IsClosing() const { return closing; }
    FrameDetails* DetailsWindow() const { return detailsWindow.get(); }
    // Seconds since the connection came up (0 when not connected).
    long long ConnectedSeconds() const;
    const ReconnectTimer& Reconnect() const { return reconnect; }

    // The machine woke from sleep: a connection that the standby ended is
    // made again when the user asked for reconnecting.
    void ResumeAfterSleep();
    // Opens (or raises) the connection details window.
    void ShowDetails();

  private:
    // ---- Buttons ------------------------------------------------------
    void OnConnect(wxCommandEvent& event);
    void OnSettings(wxCommandEvent& event);
    void OnCloseButton(wxCommandEvent& event);

    // ---- Library notifications -----------------------------------------
    void OnDeviceStateChanged(wxCommandEvent& event);
    void OnRegistrationChanged(wxCommandEvent& event);
    void OnConnectionStateChanged(wxCommandEvent& event);
    void OnSignalQualityChanged(wxCommandEvent& event);
    void OnCheckPin(wxCommandEvent& event);
    void OnQueryApn(wxCommandEvent& event);
    void OnConnectionError(wxCommandEvent& event);
    void OnNetworkStatusChanged(wxCommandEvent& event);
    void OnDeviceInitFailed(wxCommandEvent& event);

    // ---- The messages window --------------------------------------------
    void OnMessagesEntry(wxCommandEvent& event);
    void OnMessagesChanged(wxCommandEvent& event);
    void OnMessageDelivered(wxCommandEvent& event);
    void OnUssdReceived(wxCommandEvent& event);

    // ---- Dialogs, power signal, closing ---------------------------------
    void OnSettingsClosed(wxCommandEvent& event);
    void OnPinDialogClosed(wxCommandEvent& event);
    void OnStandby(wxCommandEvent& event);
    void OnResumed(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);

    // ---- Right-click menu, automatic connecting ----------------------------
    void OnContextMenu(wxContextMenuEvent& event);
    void OnMenuDetails(wxCommandEvent& event);
    // Calls the library's Connect (offering the providers' APNs first to
    // the user's own attempt); what the policy decided before.
    void StartConnect(bool automatic);
    // The reconnect wait is over.
    void ReconnectDue();
    bool Roaming() const;
    // Logs the policy's decision and carries out a wait or a stop.
    PolicyDecision Follow(const PolicyDecision& decision);
    void ShowReconnectCountdown(int secondsLeft);
    void StopReconnecting();

    int ShowBox(const wxString& text, long style);
    // A desktop notification whose click opens the messages window.
    void NotifyMessage(const wxString& number, const wxString& text);

    PanelMain* panel;
    // The open dialogs, not owned: top-level windows destroy themselves.
    // Weak references become null the moment a dialog is destroyed.
    wxWeakRef<DlgPin> pinDialog;
    wxWeakRef<DlgSettings> settingsDialog;
    wxWeakRef<FrameMessages> messagesWindow;
    // The APN used for connecting; read from the card, changed by the
    // settings dialog.
    wxString apn;
    bool closing;
    wxWeakRef<FrameDetails> detailsWindow;
    ReconnectTimer reconnect;
    // When to connect, wait, ask or give up.
    ConnectionPolicy policy;
    int lastConnectionState = 0;
    std::chrono::steady_clock::time_point connectedSince;

    wxDECLARE_EVENT_TABLE();
};
