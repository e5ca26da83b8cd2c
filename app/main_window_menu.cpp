// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/main_window_menu.h"

#include <wx/menu.h>

#include <vector>

namespace {

struct MenuEntry {
    int id;
    const char* label;  // with its shortcut after a tab, as the menu shows it
    int keyFlags;
    int key;
};

// clang-format off
const std::vector<MenuEntry> kEntries = {
    {ID_MENU_DETAILS, "Connection details...\tCtrl+D", wxACCEL_CTRL, 'D'},
    {ID_MENU_SETTINGS, "Settings...\tCtrl+E", wxACCEL_CTRL, 'E'},
    {ID_MENU_MESSAGES, "&Messages...\tCtrl+M", wxACCEL_CTRL, 'M'},
};
// clang-format on

}  // namespace

wxMenu* BuildMainWindowMenu() {
    auto* menu = new wxMenu;
    for (const MenuEntry& entry : kEntries) menu->Append(entry.id, entry.label);
    return menu;
}

wxAcceleratorTable MainWindowShortcuts() {
    std::vector<wxAcceleratorEntry> keys;
    for (const MenuEntry& entry : kEntries) keys.emplace_back(entry.keyFlags, entry.key, entry.id);
    return wxAcceleratorTable(static_cast<int>(keys.size()), keys.data());
}
