// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/message_box.h"

#include <wx/msgdlg.h>

#include <cstdint>

const char kAppCaption[] = "Wayfarerlink Connect";

namespace {
// GUI thread only.
MessageBoxResponder responder;
}  // namespace

int ShowMessageBox(const wxString& text, const wxString& caption, long style, wxWindow* parent) {
    if (responder) return responder(text, caption, style, parent);
    return wxMessageBox(text, caption, style, parent);
}

void SetMessageBoxResponder(MessageBoxResponder newResponder) {
    responder = std::move(newResponder);
}

wxString FormatResultCode(long code) {
    return wxString::Format("%x", static_cast<unsigned>(static_cast<std::uint32_t>(code)));
}
