// The main window's right-click menu and its keyboard shortcuts: one line
// per entry, so entries of other features join in the same place.
#pragma once

class wxFrame;
class wxMenu;
class wxWindow;

// Window ids of the menu's entries.
enum MainWindowMenuId {
    ID_MENU_MESSAGES = 6200,
};

// A fresh menu with every entry (the caller owns it).
wxMenu* BuildMainWindowMenu();

// The shortcuts of the entries, installed on the frame.
void InstallMainWindowShortcuts(wxFrame* frame);
