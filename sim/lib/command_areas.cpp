// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/lib/command_table.h"

namespace cardsim {

// Fills a command table with each area's entries in a fixed order; when two areas add the same
// pattern, Find keeps the entry added first.
void RegisterAllCommands(CommandTable& table) {
    RegisterBasicCommands(table);
    RegisterSimCommands(table);
    RegisterNetworkCommands(table);
    RegisterRadioCommands(table);
    RegisterIdentityCommands(table);
    RegisterVoiceCommands(table);
    RegisterPacketCommands(table);
    RegisterMessageCommands(table);
    RegisterUssdCommands(table);
}

}  // namespace cardsim
