// SPDX-License-Identifier: GPL-2.0-or-later
// The card's message store and the little it must know about a PDU in hex
// text: its service-centre part and the length the commands state.
#pragma once

#include <string>

#include "sim/lib/card_state.h"

namespace cardsim {

// True when the text is whole hex octets with a service-centre part that fits.
bool ValidPduHex(const std::string& pdu);

// The length 27.005 states for a PDU: octets after the service-centre part;
// -1 when the text is not a valid PDU.
int TpduLength(const std::string& pdu);

// The data after a prompt matches the length the command announced.
bool PduFits(const std::string& pdu, int statedLength);

bool IndexInRange(const MessageStore& store, int index);

// Stores at the lowest free index; returns it, or -1 when the store is full.
int StoreMessage(MessageStore& store, const std::string& pdu, int status);

}  // namespace cardsim
