#include "app/main_window_menu.h"

#include <wx/accel.h>
#include <wx/frame.h>
#include <wx/menu.h>

wxMenu* BuildMainWindowMenu() {
    auto* menu = new wxMenu;
    menu->Append(ID_MENU_MESSAGES, "&Messages...\tCtrl+M");
    return menu;
}

void InstallMainWindowShortcuts(wxFrame* frame) {
    const wxAcceleratorEntry entries[] = {
        {wxACCEL_CTRL, 'M', ID_MENU_MESSAGES},
    };
    frame->SetAcceleratorTable(
        wxAcceleratorTable(static_cast<int>(sizeof entries / sizeof entries[0]), entries));
}
