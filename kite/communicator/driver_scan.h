// SPDX-License-Identifier: LGPL-2.1-or-later
// One look at the files the card's kernel driver publishes, turned into a
// card-info record. No state of its own: the monitor thread decides what to
// do with the result.
#pragma once

#include <string>

#include "kite/communicator/card_info.h"

// Reads the role word of one driver entry (its first blank-delimited word,
// at most 19 characters) and, when it names a role, copies deviceOrName into
// the role's slot and sets the role's flag. With nodeCheck the device node
// (unprefixed path) must exist. Returns 1, or 0 when the driver publishes the
// entry but its node is missing (an inconsistent driver). A missing or empty
// role file is no inconsistency: the card simply lacks that port.
int PwReadRole(const std::string& roleFile, const char* deviceOrName, PwCardInfo& record,
               bool nodeCheck);

// Builds a fresh record from the driver's files: the six serial ports in
// order (stopping at the first inconsistency) and the network interface.
// Returns 1 when the driver was consistent. The record is completed as a
// detected card when PwCardPresentIn says so.
int PwScanDriver(PwCardInfo& fresh);

// A card is present when the application role and a network or modem role
// were found and the application port's node exists.
bool PwCardPresentIn(const PwCardInfo& record);

// Whether an unprefixed absolute path exists under the platform root.
bool PwPathExists(const char* unprefixedPath);
