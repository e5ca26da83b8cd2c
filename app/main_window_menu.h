// SPDX-License-Identifier: GPL-2.0-or-later
// The main window's right-click menu and its keyboard shortcuts: the way to
// the windows that have no button of their own. One table, one entry per
// line, so an entry is added beside the others.
#pragma once

#include <wx/accel.h>

class wxMenu;

enum MainMenuId {
    ID_MENU_DETAILS = 6100,
    ID_MENU_SETTINGS = 6101,
    ID_MENU_MESSAGES = 6102,
};

// A fresh menu for one popup; the caller deletes it.
wxMenu* BuildMainWindowMenu();
// The same entries' shortcuts, for the main window's accelerator table.
wxAcceleratorTable MainWindowShortcuts();
