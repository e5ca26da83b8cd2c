// SPDX-License-Identifier: GPL-2.0-or-later
// The card's "+CUSD:" line for a network's USSD message.
#pragma once

#include <string>

#include "sim/lib/card_state.h"

namespace cardsim {

// "+CUSD: <m>,"<text>",<dcs>" in the message's form; a message without
// text that ends the session is "+CUSD: <m>" alone.
std::string UssdLine(const UssdMessage& message);

}  // namespace cardsim
