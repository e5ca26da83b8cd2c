// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/message_box.h"

#include <wx/msgdlg.h>

#include <cstdint>

const char kAppCaption[] = "Wayfarerlink Connect";

namespace {
// GUI thread only.
MessageBoxResponder responder;
// The boxes being shown, one inside the other.
int openBoxes = 0;
// Set once by EndMessageBoxes and never cleared.
bool ending = false;
}  // namespace

int ShowMessageBox(const wxString& text, const wxString& caption, long style, wxWindow* parent) {
    // The responder is checked before ending, so a test answers boxes even after the program has
    // started ending.
    if (responder) return responder(text, caption, style, parent);
    // For example, wxYES_NO alone gives wxNO, while wxOK or wxYES_NO|wxCANCEL gives wxCANCEL.
    if (ending) return (style & wxCANCEL) || !(style & wxYES_NO) ? wxCANCEL : wxNO;
    // Counted rather than flagged because boxes can nest: one box's modal loop can open another.
    ++openBoxes;
    const int answer = wxMessageBox(text, caption, style, parent);
    --openBoxes;
    return answer;
}

bool MessageBoxOpen() {
    return openBoxes > 0;
}

void EndMessageBoxes() {
    ending = true;
}

void SetMessageBoxResponder(MessageBoxResponder newResponder) {
    responder = std::move(newResponder);
}

wxString FormatResultCode(long code) {
    // Narrowing to 32 bits first means a negative long such as -2147483647 prints as 80000001.
    return wxString::Format("%x", static_cast<unsigned>(static_cast<std::uint32_t>(code)));
}
