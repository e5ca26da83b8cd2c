// SPDX-License-Identifier: GPL-2.0-or-later
// What a screen reader and a keyboard user need from the windows that the
// window library does not give by itself: names for fields, lists and
// pictures (read through the desktop's accessibility interface), and a
// keyboard order that follows the layout where the controls were created
// in another order.
#pragma once

#include <wx/string.h>

class wxListCtrl;
class wxStaticText;
class wxWindow;

// The name a screen reader says for the signal picture: "Signal 4 of 5,
// HSDPA"; without a technology only "Signal 4 of 5".
wxString SignalPictureName(int level, int highestLevel, const char* technology);

// Gives a control (a field, a picture, a drawn area) the name a screen
// reader says for it.
void SetAccessibleName(wxWindow* control, const wxString& name);

// Names a field after the label in front of it ("To:" names it "To") and
// tells the screen reader the label belongs to it.
void NameAfterLabel(wxWindow* field, wxStaticText* label);

// Names a report list; the window library draws it itself, so it is also
// announced as a list.
void NameList(wxListCtrl* list, const wxString& name);

// Tab moves through the container's controls top to bottom and, within a
// row, left to right, whatever their creation order.
void KeepKeyboardOrderVisual(wxWindow* container);
