// The main window: a small fixed-size frame holding PanelMain. It receives
// every custom event of the application, turns library notifications into
// widget updates, reads the APN and checks the SIM PIN when the card is
// ready, opens the PIN and settings dialogs, connects and disconnects, and
// asks before it closes an active connection. GUI thread only.
#pragma once

#include <wx/frame.h>
#include <wx/weakref.h>

#include "app/dlg_pin.h"
#include "app/dlg_settings.h"
#include "app/frame_messages.h"

class PanelMain;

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

    // ---- Menu and the messages window -----------------------------------
    void OnContextMenu(wxContextMenuEvent& event);
    void OnMessagesEntry(wxCommandEvent& event);
    void OnMessagesChanged(wxCommandEvent& event);
    void OnMessageDelivered(wxCommandEvent& event);
    void OnUssdReceived(wxCommandEvent& event);

    // ---- Dialogs, power signal, closing ---------------------------------
    void OnSettingsClosed(wxCommandEvent& event);
    void OnPinDialogClosed(wxCommandEvent& event);
    void OnStandby(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);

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

    wxDECLARE_EVENT_TABLE();
};
