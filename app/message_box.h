// SPDX-License-Identifier: GPL-2.0-or-later
// Every message box of the program goes through this one function, so that
// tests can answer the boxes without a person. The program shows real modal
// boxes (wxMessageBox at the default position).
#pragma once

#include <wx/string.h>

#include <functional>

class wxWindow;

// The caption of the main window's and the shell's boxes.
extern const char kAppCaption[];

// Shows a modal box; returns wxOK, wxYES or wxNO as wxMessageBox does.
int ShowMessageBox(const wxString& text, const wxString& caption, long style, wxWindow* parent);

// Whether a box is being shown (its modal loop runs). GUI thread only.
bool MessageBoxOpen();

// The program is ending: from now on every box is answered at once, as if
// cancelled (wxCANCEL, or wxNO when the box has no Cancel), without being
// shown. GUI thread only.
void EndMessageBoxes();

// Test seam: answers every box instead of showing it. An empty function
// restores the real boxes.
using MessageBoxResponder =
    std::function<int(const wxString& text, const wxString& caption, long style, wxWindow* parent)>;
void SetMessageBoxResponder(MessageBoxResponder responder);

// A result code as the boxes print it: the unsigned 32-bit value in
// lower-case hexadecimal, so every failure shows eight digits starting
// with 8 (a long on this platform would otherwise print sixteen).
wxString FormatResultCode(long code);
