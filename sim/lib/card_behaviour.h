// SPDX-License-Identifier: GPL-2.0-or-later
// Behaviour of the card that several command areas share: the power-on
// session, SIM gating, and registration that follows the SIM, the radio and
// the network with its unsolicited reports.
#pragma once

#include "sim/lib/card.h"

namespace cardsim {

// A fresh power-on: session settings back to their defaults, the SIM locked
// again (when its lock is on), registration and calls down, then registration
// starts when nothing prevents it.
void StartSession(Card& card);

// Moves registration towards what the SIM, the radio and the network allow,
// now or after network.registrationDelayMs, reporting each change with
// "+CREG:", "+CGREG:" and the technology, cell and signal reports switched on.
void RefreshRegistration(Card& card);

// For commands that need the SIM: false (and the error in reply) when there is
// no SIM (10), it is not ready (522), or it waits for its PIN (11) or PUK (12).
bool SimUsable(Card& card, Reply& reply, bool needsPin = true);

// Reports that follow state changes (each only when the host switched it on).
void ReportSignal(Card& card);
void ReportAntenna(Card& card);
void ReportTechnology(Card& card);
void ReportCellType(Card& card);
void ReportContext(Card& card, int cid, int active);

// The WAN call dropped or ended by the network: state 0, "_OGACT: 1,0".
void DropWanCall(Card& card);

// "+CREG: <stat>" in the form the host asked for with +CREG=<mode>.
std::string RegistrationReport(const char* prefix, int mode, int stat, const Network& net);

}  // namespace cardsim
