// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/dlg_settings.h"

#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/listctrl.h>
#include <wx/panel.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <vector>

#include "app/accessible_names.h"
#include "app/apn_suggestion.h"
#include "app/app_device_model.h"
#include "app/app_events.h"
#include "app/app_library.h"
#include "app/app_settings.h"
#include "app/device_values.h"
#include "app/label_fit.h"
#include "app/message_box.h"
#include "app/window_rules.h"
#include "kite/kite.h"

wxIMPLEMENT_CLASS(DlgSettings, wxPropertySheetDialog);

// clang-format off
wxBEGIN_EVENT_TABLE(DlgSettings, wxPropertySheetDialog)
    EVT_BUTTON(ID_SAVE, DlgSettings::OnSaveApn)
    EVT_BUTTON(ID_QUERY, DlgSettings::OnQuery)
    EVT_BUTTON(ID_SELECT, DlgSettings::OnSelect)
    EVT_BUTTON(ID_AUTOMATIC, DlgSettings::OnAutomatic)
    EVT_BUTTON(wxID_CANCEL, DlgSettings::OnCloseButton)
    EVT_CLOSE(DlgSettings::OnClose)
    EVT_LIST_ITEM_SELECTED(ID_NETWORK_LIST, DlgSettings::OnSelectionChanged)
    EVT_LIST_ITEM_DESELECTED(ID_NETWORK_LIST, DlgSettings::OnSelectionChanged)
    EVT_BUTTON(ID_SUGGEST, DlgSettings::OnSuggest)
    EVT_TEXT(ID_USER, DlgSettings::OnCredentialsChanged)
    EVT_TEXT(ID_PASSWORD, DlgSettings::OnCredentialsChanged)
    EVT_CHECKBOX(ID_RECONNECT, DlgSettings::OnOptionChanged)
    EVT_CHECKBOX(ID_CONNECT_WHEN_READY, DlgSettings::OnOptionChanged)
    EVT_CHECKBOX(ID_ALLOW_ROAMING, DlgSettings::OnOptionChanged)
wxEND_EVENT_TABLE()
    // clang-format on

    namespace {
    // Mode values of the card's network selection (27.007 +COPS).
    constexpr int kSelectionAutomatic = 0;
    // Manual mode is sent together with the operator code and access technology of the row chosen
    // in OnSelect.
    constexpr int kSelectionManual = 1;

    // Each page is a borderless panel parented to the book, so the book owns it; tab traversal
    // lets the keyboard move through the page's controls.
    wxPanel* NewPage(wxWindow * book) {
        return new wxPanel(book, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                           wxTAB_TRAVERSAL | wxNO_BORDER, "panel");
    }

}  // namespace

// apn points at the caller's string, so a stored APN reaches the main window directly. connected
// starts false until RefreshConnectionState reads the real state at the end of the constructor.
DlgSettings::DlgSettings(wxWindow* parent, wxString& apnRef) : apn(&apnRef), connected(false) {
    // Extra styles such as the context-help button must be set before Create, so the dialog is
    // built in two steps.
    SetExtraStyle(wxWS_EX_VALIDATE_RECURSIVELY | wxWS_EX_CONTEXTHELP);
    Create(parent, wxID_ANY, _("Settings"), wxDefaultPosition, wxDefaultSize,
           wxDEFAULT_DIALOG_STYLE, "dialog");
    // Only a Cancel button is made, relabelled Close; it keeps wxID_CANCEL, which the event table
    // routes to OnCloseButton.
    CreateButtons(wxCANCEL);
    if (wxWindow* closeButton = FindWindow(wxID_CANCEL)) closeButton->SetLabel("Close");

    wxBookCtrlBase* book = GetBookCtrl();

    wxPanel* connectionPage = NewPage(book);
    auto* apnLabel = new wxStaticText(connectionPage, wxID_ANY, "APN", wxPoint(15, 25),
                                      wxSize(30, 25), 0, "staticText");
    apnText = new wxTextCtrl(connectionPage, wxID_ANY, *apn, wxPoint(55, 21), wxSize(190, 25), 0,
                             wxDefaultValidator, "text");
    saveButton = new wxButton(connectionPage, ID_SAVE, "Save", wxPoint(165, 55), wxSize(80, 28), 0,
                              wxDefaultValidator, "button");
    // This reference to the current settings only fills the fields below. Later saves start again
    // from a fresh AppSettings::Current().
    const ConnectionSettings& settings = AppSettings::Current();
    suggestButton = new wxButton(connectionPage, ID_SUGGEST, "Suggest", wxPoint(55, 55),
                                 wxSize(80, 28), 0, wxDefaultValidator, "button");
    auto* userLabel =
        new wxStaticText(connectionPage, wxID_ANY, "User name", wxPoint(15, 99), wxSize(75, 20));
    userText = new wxTextCtrl(connectionPage, ID_USER, wxString(settings.user), wxPoint(95, 95),
                              wxSize(150, 25));
    auto* passwordLabel =
        new wxStaticText(connectionPage, wxID_ANY, "Password", wxPoint(15, 129), wxSize(75, 20));
    // The password is never shown in clear: the field masks what it holds.
    passwordText = new wxTextCtrl(connectionPage, ID_PASSWORD, wxString(settings.password),
                                  wxPoint(95, 125), wxSize(150, 25), wxTE_PASSWORD);
    // The label starts empty until CheckCredentials first runs, on an edit or a save. It uses red
    // text and a fixed size, so a long reason does not reflow the page.
    credentialReason = new wxStaticText(connectionPage, wxID_ANY, wxEmptyString, wxPoint(15, 153),
                                        wxSize(240, 32), wxST_NO_AUTORESIZE);
    credentialReason->SetForegroundColour(*wxRED);
    // Each switch is saved as soon as it is changed.
    reconnectBox = new wxCheckBox(connectionPage, ID_RECONNECT, "Reconnect automatically",
                                  wxPoint(15, 188), wxSize(240, 25));
    connectWhenReadyBox =
        new wxCheckBox(connectionPage, ID_CONNECT_WHEN_READY, "Connect when the card is ready",
                       wxPoint(15, 213), wxSize(240, 25));
    allowRoamingBox = new wxCheckBox(connectionPage, ID_ALLOW_ROAMING, "Allow data while roaming",
                                     wxPoint(15, 238), wxSize(240, 25));
    // SetValue sends no checkbox event, so filling the boxes here does not trigger a save through
    // OnOptionChanged.
    reconnectBox->SetValue(settings.reconnectAutomatically);
    connectWhenReadyBox->SetValue(settings.connectWhenReady);
    allowRoamingBox->SetValue(settings.allowRoaming);
    WidenLabelsToTheirText(connectionPage);
    NameAfterLabel(apnText, apnLabel);
    NameAfterLabel(userText, userLabel);
    NameAfterLabel(passwordText, passwordLabel);
    // Suggest stands left of Save but was created after it.
    KeepKeyboardOrderVisual(connectionPage);
    // true selects this page when the dialog opens.
    book->AddPage(connectionPage, _("Connection"), true);

    wxPanel* networkPage = NewPage(book);
    networkList =
        new wxListCtrl(networkPage, ID_NETWORK_LIST, wxPoint(5, 5), wxSize(250, 150),
                       wxLC_REPORT | wxLC_SINGLE_SEL | wxLC_HRULES | wxLC_VRULES | wxBORDER_SUNKEN,
                       wxDefaultValidator, "listCtrl");
    // Column 0 holds the operator name, 1 the type and 2 the status, matching the SetItem columns
    // in OnQuery.
    networkList->InsertColumn(0, "Operator", wxLIST_FORMAT_LEFT, 105);
    networkList->InsertColumn(1, "Type", wxLIST_FORMAT_LEFT, 45);
    networkList->InsertColumn(2, "Status", wxLIST_FORMAT_LEFT, 80);
    queryButton = new wxButton(networkPage, ID_QUERY, "Query", wxPoint(10, 160), wxSize(75, 28), 0,
                               wxDefaultValidator, "button");
    selectButton = new wxButton(networkPage, ID_SELECT, "Select", wxPoint(90, 160), wxSize(75, 28),
                                0, wxDefaultValidator, "button");
    automaticButton = new wxButton(networkPage, ID_AUTOMATIC, "Automatic", wxPoint(170, 160),
                                   wxSize(80, 28), 0, wxDefaultValidator, "button");
    // These states are provisional; RefreshConnectionState below replaces them by UpdateButtons's
    // rule.
    automaticButton->Enable();
    selectButton->Disable();
    WidenLabelsToTheirText(networkPage);
    NameList(networkList, _("Networks"));
    book->AddPage(networkPage, _("Cellular network"), false);

    RefreshConnectionState();
    LayoutDialog(wxBOTH);
}

DlgSettings::~DlgSettings() = default;

void DlgSettings::RefreshConnectionState() {
    // Any state other than Disconnected counts as connected.
    connected = AppDeviceModel::GetConnectionState() != ModemState::Disconnected;
    UpdateButtons();
}

// Query and Automatic need only the absence of a connection, and Select also needs a selected row.
// For example, not connected with no row selected leaves only Select disabled.
void DlgSettings::UpdateButtons() {
    queryButton->Enable(!connected);
    automaticButton->Enable(!connected);
    selectButton->Enable(!connected && networkList->GetSelectedItemCount() > 0);
}

const char kApnCharactersText[] =
    "The APN was not stored: it may hold only up to 100 letters, digits, '.' and '-'.";

// The check runs on the UTF-8 bytes and passes only on KtTextFits; any other result refuses the
// text.
bool IsApnText(const wxString& text) {
    // In UTF-8 every character beyond ASCII has bytes the check refuses.
    return KtCheckApnText(text.utf8_string().c_str()) == KtTextFits;
}

// Adds the result code in the same "(Error=0x...)" form the PIN dialog uses, under an "Error"
// caption.
int DlgSettings::ShowFailure(const char* text, KtResult code) {
    return ShowMessageBox(wxString(text) + "\n(Error=0x" + FormatResultCode(code) + ")", "Error",
                          wxOK | wxICON_ERROR, this);
}

int DlgSettings::ShowSuccess(const char* text) {
    return ShowMessageBox(text, "Success", wxOK, this);
}

// Disables the three network buttons and the whole dialog, then Refresh and Update paint at once.
// This matters because the library call that follows keeps the event loop from painting until it
// returns.
void DlgSettings::EnterBusyState() {
    queryButton->Disable();
    selectButton->Disable();
    automaticButton->Disable();
    Disable();
    Refresh();
    Update();
}

// Re-enables the dialog but leaves the network buttons to UpdateButtons, so connection state and
// row selection still apply after the call.
void DlgSettings::LeaveBusyState() {
    Enable();
    UpdateButtons();
}

// Order matters. Refused credentials stop everything (CheckCredentials also shows why); then the
// APN text is checked, stored in the card's context 1 and copied to the main window; only then are
// user name and password saved.
void DlgSettings::OnSaveApn(wxCommandEvent&) {
    AppLibrary* library = TheAppLibrary();
    if (!library || !CheckCredentials().empty()) return;
    const wxString text = apnText->GetValue();
    // Checked on the window's own text: on the way to the library a letter
    // the locale cannot hold would be dropped, and another APN stored.
    if (!IsApnText(text)) {
        ShowMessageBox(kApnCharactersText, "Error", wxOK | wxICON_ERROR, this);
        return;
    }
    const KtResult result = library->SetPdpContext(1, ToLibraryText(text).c_str());
    if (result < 0) {
        ShowFailure("Failure during storing the APN!", result);
        return;
    }
    *apn = text;
    ConnectionSettings settings = AppSettings::Current();
    settings.user = userText->GetValue().ToStdString();
    settings.password = passwordText->GetValue().ToStdString();
    std::string problem;
    // If this save fails, the APN has already reached the card and the main window; only the user
    // name and password remain unstored.
    if (!AppSettings::Save(settings, &problem)) {
        ShowMessageBox("The user name and password could not be stored: " + problem, "Error",
                       wxOK | wxICON_ERROR, this);
        return;
    }
    ShowSuccess("APN has been stored successfully.");
}

// The user name is checked first, so when both are refused only its reason shows. The label is set
// only when its text changes, and Save is enabled exactly when the reason is empty.
wxString DlgSettings::CheckCredentials() {
    wxString reason;
    const std::string user = userText->GetValue().utf8_string();
    const std::string password = passwordText->GetValue().utf8_string();
    if (!CredentialProblem(user).empty()) {
        reason = "Refused: the user name " + CredentialProblem(user) + ".";
    } else if (!CredentialProblem(password).empty()) {
        reason = "Refused: the password " + CredentialProblem(password) + ".";
    }
    if (credentialReason->GetLabel() != reason) credentialReason->SetLabel(reason);
    saveButton->Enable(reason.empty());
    return reason;
}

// Runs on each keystroke in either field, so the reason and the Save button follow the typing.
void DlgSettings::OnCredentialsChanged(wxCommandEvent&) {
    CheckCredentials();
}

// A chosen suggestion only fills the fields. Setting them sends text events that re-run
// CheckCredentials, and nothing is stored until Save; Cancelled changes nothing.
void DlgSettings::OnSuggest(wxCommandEvent&) {
    ApnSuggestion chosen;
    wxString why;
    switch (SuggestApn(this, &chosen, &why)) {
        case SuggestionOutcome::Chosen:
            apnText->SetValue(wxString::FromUTF8(chosen.apn));
            userText->SetValue(wxString::FromUTF8(chosen.user));
            passwordText->SetValue(wxString::FromUTF8(chosen.password));
            break;
        case SuggestionOutcome::NoneFound:
            ShowMessageBox(NoSuggestionText(why), "Suggest", wxOK | wxICON_INFORMATION, this);
            break;
        case SuggestionOutcome::Cancelled:
            break;
    }
}

// A change to any box saves all three, applied on top of the stored settings, so the user name and
// password stay as last saved rather than as typed.
void DlgSettings::OnOptionChanged(wxCommandEvent&) {
    ConnectionSettings settings = AppSettings::Current();
    settings.reconnectAutomatically = reconnectBox->GetValue();
    settings.connectWhenReady = connectWhenReadyBox->GetValue();
    settings.allowRoaming = allowRoamingBox->GetValue();
    std::string problem;
    if (!AppSettings::Save(settings, &problem)) {
        ShowMessageBox("The settings could not be stored: " + problem, "Error", wxOK | wxICON_ERROR,
                       this);
    }
}

// A failed scan leaves the old rows; a successful one replaces them all, even with an empty
// result.
void DlgSettings::OnQuery(wxCommandEvent&) {
    AppLibrary* library = TheAppLibrary();
    if (!library) return;
    EnterBusyState();
    std::vector<NetworkEntry> networks;
    const KtResult result = library->ScanNetworks(&networks);
    if (result < 0) {
        // The list keeps its previous rows.
        ShowFailure("Failure during querying the list of networks!", result);
    } else {
        networkList->DeleteAllItems();
        for (std::size_t i = 0; i < networks.size(); ++i) {
            const NetworkEntry& network = networks[i];
            // Row i is inserted at index i, so the rows follow the library's order.
            const long row = static_cast<long>(i);
            networkList->InsertItem(row, FromLibraryText(network.name.c_str()));
            // Each row carries the operator code and access technology packed by NetworkRowData.
            // OnSelect unpacks them with SelectionForRow, so the two must agree.
            networkList->SetItemData(
                row, NetworkRowData(network.operatorCode, network.accessTechnology));
            networkList->SetItem(row, 1, NetworkTypeLabel(network.accessTechnology));
            networkList->SetItem(row, 2, NetworkStatusLabel(network.status));
        }
    }
    LeaveBusyState();
}

void DlgSettings::OnSelect(wxCommandEvent&) {
    AppLibrary* library = TheAppLibrary();
    // Searching from -1 finds the first selected row; the list allows only one. A result of -1
    // means none, and the handler returns without calling the library.
    const long row = networkList->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    if (!library || row < 0) return;
    EnterBusyState();
    const ManualSelection selection =
        SelectionForRow(static_cast<long>(networkList->GetItemData(row)));
    const KtResult result = library->SelectNetwork(kSelectionManual, selection.operatorCode,
                                                   selection.accessTechnology);
    if (result < 0) {
        ShowFailure("Failure during choosing manual network selection!", result);
    } else {
        ShowSuccess("Network has been selected.");
    }
    LeaveBusyState();
}

void DlgSettings::OnAutomatic(wxCommandEvent&) {
    AppLibrary* library = TheAppLibrary();
    if (!library) return;
    EnterBusyState();
    // Automatic mode takes no operator, so code and technology are sent as 0.
    const KtResult result = library->SelectNetwork(kSelectionAutomatic, 0, 0);
    if (result < 0) {
        ShowFailure("Failure during choosing automatic network selection!", result);
    } else {
        ShowSuccess("Network selection mode is automatic now.");
    }
    LeaveBusyState();
}

// Goes through Close so that OnClose's notice to the main window runs for this button too.
void DlgSettings::OnCloseButton(wxCommandEvent&) {
    Close(false);
}

// Posts EVT_SETTINGS_CLOSED to the main window before Destroy; the close is never vetoed.
void DlgSettings::OnClose(wxCloseEvent&) {
    wxCommandEvent closed = MakeAppEvent(EVT_SETTINGS_CLOSED);
    closed.SetEventObject(this);
    PostToMainFrame(closed);
    Destroy();
}

// Both selecting and deselecting a row re-evaluate the Select button.
void DlgSettings::OnSelectionChanged(wxListEvent&) {
    UpdateButtons();
}
