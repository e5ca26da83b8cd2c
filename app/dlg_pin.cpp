// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/dlg_pin.h"

#include <wx/arrstr.h>
#include <wx/button.h>
#include <wx/stattext.h>

#include "app/accessible_names.h"
#include "app/app_events.h"
#include "app/app_library.h"
#include "app/label_fit.h"
#include "app/message_box.h"
#include "app/window_rules.h"

// ---- PasswordCtrl ---------------------------------------------------------------

// clang-format off
wxBEGIN_EVENT_TABLE(PasswordCtrl, wxTextCtrl)
    EVT_TEXT(wxID_ANY, PasswordCtrl::OnTextChanged)
wxEND_EVENT_TABLE()
    // clang-format on

    PasswordCtrl::PasswordCtrl(wxWindow* parent, wxWindowID id, const wxPoint& position,
                               const wxSize& size, long style)
    : wxTextCtrl(parent, id, wxEmptyString, position, size, style, wxDefaultValidator, "text") {}

// The notice is queued with AddPendingEvent rather than handled at once, so the dialog sees
// EVT_PIN_TEXT_CHANGED after the text change has finished; with no parent nothing is announced.
void PasswordCtrl::OnTextChanged(wxCommandEvent&) {
    wxWindow* parent = GetParent();
    if (!parent) return;
    wxCommandEvent changed = MakeAppEvent(EVT_PIN_TEXT_CHANGED);
    changed.SetEventObject(this);
    parent->GetEventHandler()->AddPendingEvent(changed);
}

// ---- DlgPin ---------------------------------------------------------------------

// clang-format off
wxBEGIN_EVENT_TABLE(DlgPin, wxDialog)
    EVT_BUTTON(wxID_OK, DlgPin::OnOk)
    EVT_BUTTON(wxID_CANCEL, DlgPin::OnCancel)
    EVT_CLOSE(DlgPin::OnClose)
    EVT_COMMAND(wxID_ANY, EVT_PIN_TEXT_CHANGED, DlgPin::OnPinTextChanged)
    EVT_TEXT_ENTER(wxID_ANY, DlgPin::OnTextEnter)
wxEND_EVENT_TABLE()
    // clang-format on

    const char kLastPinAttemptQuestion[] =
        "This is the last attempt: a wrong PIN blocks the SIM. Continue?";

namespace {

// The PIN attempts the SIM has left, or 0 when the card cannot tell.
int ReadPinAttempts() {
    // Returns 0 when there is no library, when the retry query fails or when it reports a negative
    // PIN count. The dialog then shows no count and never asks the last-attempt question.
    AppLibrary* library = TheAppLibrary();
    int pin = 0;
    int puk = 0;
    if (!library || library->GetPinRetryCounters(&pin, &puk) < 0 || pin < 0) return 0;
    return pin;
}

}  // namespace

DlgPin::DlgPin(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "Authorization", wxDefaultPosition, wxSize(220, 140),
               wxDEFAULT_DIALOG_STYLE, "dialog"),
      digitValidator(wxFILTER_INCLUDE_CHAR_LIST) {
    okButton = new wxButton(this, wxID_OK, "OK", wxPoint(10, 80), wxSize(90, 28), 0,
                            wxDefaultValidator, "button");
    cancelButton = new wxButton(this, wxID_CANCEL, "Cancel", wxPoint(115, 80), wxSize(90, 28), 0,
                                wxDefaultValidator, "button");
    label = new wxStaticText(this, wxID_ANY, "Enter PIN code", wxPoint(60, 23), wxSize(100, 20), 0,
                             "staticText");
    pinText = new PasswordCtrl(this, wxID_ANY, wxPoint(40, 43), wxSize(140, 25),
                               wxTE_PASSWORD | wxTE_PROCESS_ENTER);
    // Read once when the dialog opens. Both the attempts text and the last-attempt question in
    // OnOk use this snapshot.
    attemptsLeft = ReadPinAttempts();
    attemptsText = new wxStaticText(
        this, wxID_ANY,
        attemptsLeft > 0 ? wxString::Format("Attempts left: %d", attemptsLeft) : wxString(),
        wxPoint(10, 112), wxSize(200, 20), wxALIGN_CENTRE_HORIZONTAL, "staticText");

    // The validator admits only characters from this list. Its includes are set before
    // SetValidator because the control keeps its own copy of the validator.
    wxArrayString digits;
    for (char digit = '0'; digit <= '9'; ++digit) digits.Add(wxString(digit));
    digitValidator.SetIncludes(digits);
    pinText->SetValidator(digitValidator);

    // kPinMaxLength caps how much can be typed; the validator alone limits only which characters
    // are accepted.
    pinText->SetMaxLength(kPinMaxLength);
    NameAfterLabel(pinText, label);
    pinText->SetFocus();
    WidenLabelsToTheirText(this);
    // Gives OK the state the empty field calls for before anything is typed.
    UpdateOkButton();
}

DlgPin::~DlgPin() = default;

void DlgPin::UpdateOkButton() {
    okButton->Enable(PinOkEnabled(pinText->GetLineText(0).length()));
}

// Only attemptsLeft == 1 asks first; with 0 (unknown) or more attempts left, the PIN is sent at
// once.
void DlgPin::OnOk(wxCommandEvent&) {
    // One wrong PIN on the last attempt leaves the SIM waiting for its PUK:
    // the user says so first, or keeps the dialog.
    if (attemptsLeft == 1 && ShowMessageBox(kLastPinAttemptQuestion, kAppCaption,
                                            wxYES_NO | wxICON_EXCLAMATION, this) != wxYES) {
        return;
    }
    // Without a library nothing is sent and the dialog simply closes.
    if (AppLibrary* library = TheAppLibrary()) {
        const KtResult result = library->EnterPin(ToLibraryText(pinText->GetValue()).c_str());
        // A failed entry shows the library's code and leaves the next step to the main window; a
        // successful one posts nothing from here.
        if (result < 0) {
            ShowMessageBox(wxString("Failure during entering the PIN code!\n(Error=0x") +
                               FormatResultCode(result) + ")",
                           kAppCaption, wxOK | wxICON_ERROR, this);
            // The main window checks again: a new PIN dialog, or the
            // blocked-SIM box once the card wants the PUK.
            wxCommandEvent checkPin = MakeAppEvent(EVT_CHECK_PIN);
            PostToMainFrame(checkPin);
        }
    }
    // Closes after every attempt, right or wrong, so one dialog serves one attempt.
    Close(false);
}

void DlgPin::OnCancel(wxCommandEvent&) {
    ShowMessageBox(
        "PIN code was not entered.\n\nPlease restart the application\nif you want to retry.",
        kAppCaption, wxOK | wxICON_EXCLAMATION, this);
    Close(false);
}

// Never vetoes. Every close posts EVT_PIN_DIALOG_CLOSED to the main window and destroys the
// dialog, whether it came from OK, Cancel or the window's close box.
void DlgPin::OnClose(wxCloseEvent&) {
    wxCommandEvent closed = MakeAppEvent(EVT_PIN_DIALOG_CLOSED);
    closed.SetEventObject(this);
    PostToMainFrame(closed);
    Destroy();
}

void DlgPin::OnPinTextChanged(wxCommandEvent&) {
    UpdateOkButton();
}

// Enter in the field acts like OK; while OK is disabled, Enter does nothing.
void DlgPin::OnTextEnter(wxCommandEvent& event) {
    if (okButton->IsEnabled()) OnOk(event);
}
