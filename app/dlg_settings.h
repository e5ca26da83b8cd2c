// SPDX-License-Identifier: GPL-2.0-or-later
// The settings dialog: a two-page property sheet. "Connection" stores the
// APN in the card's packet data context 1 (and, once stored, in the main
// window's APN); "Cellular network" scans for networks, registers manually
// on one of them or returns the card to automatic selection. While a data
// connection exists the network buttons are disabled.
#pragma once

#include <wx/propdlg.h>

#include "kite/frame/result.h"

class wxButton;
class wxCheckBox;
class wxListCtrl;
class wxStaticText;
class wxListEvent;
class wxTextCtrl;

// Window ids of the settings dialog's controls.
enum SettingsWindowId {
    ID_SAVE = 5999,
    ID_QUERY = 6000,
    ID_SELECT = 6001,
    ID_AUTOMATIC = 6002,
    ID_NETWORK_LIST = 6003,
    ID_SUGGEST = 6004,
    ID_USER = 6005,
    ID_PASSWORD = 6006,
    ID_RECONNECT = 6007,
    ID_CONNECT_WHEN_READY = 6008,
    ID_ALLOW_ROAMING = 6009,
};

// Whether the text can be an APN by the library's rule (KtCheckApnText),
// judged on the window's own text: on the way to the library a letter the
// locale cannot hold would be dropped. Anything else is refused with
// kApnCharactersText.
bool IsApnText(const wxString& text);
extern const char kApnCharactersText[];

class DlgSettings : public wxPropertySheetDialog {
  public:
    // apn is the main window's APN; the main window outlives the dialog.
    DlgSettings(wxWindow* parent, wxString& apn);
    ~DlgSettings() override;

    // Re-reads whether a connection exists, then updates the buttons. The
    // main window calls it on every connection-state change.
    void RefreshConnectionState();
    void UpdateButtons();

    wxString* apn;
    wxTextCtrl* apnText;
    wxListCtrl* networkList;
    wxButton* queryButton;
    wxButton* selectButton;
    wxButton* automaticButton;
    bool connected;
    // Below the APN: the connection's user name and password, and why a
    // text typed there is refused (Save is disabled meanwhile).
    wxButton* suggestButton;
    wxTextCtrl* userText;
    wxTextCtrl* passwordText;
    wxStaticText* credentialReason;
    wxButton* saveButton;
    // Below them the switches of automatic behaviour, each saved as soon
    // as it is changed.
    wxCheckBox* reconnectBox;
    wxCheckBox* connectWhenReadyBox;
    wxCheckBox* allowRoamingBox;

  private:
    void OnSuggest(wxCommandEvent& event);
    void OnCredentialsChanged(wxCommandEvent& event);
    void OnOptionChanged(wxCommandEvent& event);
    // The reason the typed user name or password is refused ("" when both
    // are fine); shows it and enables Save accordingly.
    wxString CheckCredentials();
    void OnSaveApn(wxCommandEvent& event);
    void OnQuery(wxCommandEvent& event);
    void OnSelect(wxCommandEvent& event);
    void OnAutomatic(wxCommandEvent& event);
    void OnCloseButton(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);
    void OnSelectionChanged(wxListEvent& event);

    // The library calls below block the GUI thread (a scan can take
    // minutes), so the dialog disables itself and repaints first.
    void EnterBusyState();
    void LeaveBusyState();
    int ShowFailure(const char* text, KtResult code);
    int ShowSuccess(const char* text);

    wxDECLARE_CLASS(DlgSettings);
    wxDECLARE_EVENT_TABLE();
};
