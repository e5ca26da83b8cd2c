// SPDX-License-Identifier: GPL-2.0-or-later
// The PIN entry dialog: a masked, digits-only field of at most eight
// characters, OK once more than three digits were typed, Cancel. Opened
// modeless by the main window when the SIM waits for its PIN; each attempt
// costs one dialog.
#pragma once

#include <wx/dialog.h>
#include <wx/textctrl.h>
#include <wx/valtext.h>

class wxButton;
class wxStaticText;

// The PIN field. Every text change is announced to the dialog as a queued
// EVT_PIN_TEXT_CHANGED whose event object is the control, so the OK button
// is re-evaluated when the GUI thread works through its queue.
class PasswordCtrl : public wxTextCtrl {
  public:
    PasswordCtrl(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size,
                 long style);

  private:
    void OnTextChanged(wxCommandEvent& event);

    wxDECLARE_EVENT_TABLE();
};

// Asked before the last PIN attempt is spent; a wrong PIN then blocks the
// SIM until its PUK is entered.
extern const char kLastPinAttemptQuestion[];

class DlgPin : public wxDialog {
  public:
    explicit DlgPin(wxWindow* parent);
    ~DlgPin() override;

    // OK is enabled exactly when the field holds more than three characters.
    void UpdateOkButton();

    wxStaticText* label;
    PasswordCtrl* pinText;
    wxButton* okButton;
    wxButton* cancelButton;
    // Below the documented controls: the PIN attempts the SIM has left
    // (empty when the card cannot tell).
    wxStaticText* attemptsText;
    // The attempts read when the dialog opened; 0 when unknown.
    int attemptsLeft;
    // Admits "0" to "9" only.
    wxTextValidator digitValidator;

  private:
    void OnOk(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);
    void OnPinTextChanged(wxCommandEvent& event);
    void OnTextEnter(wxCommandEvent& event);

    wxDECLARE_EVENT_TABLE();
};
