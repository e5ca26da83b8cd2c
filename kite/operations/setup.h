// SPDX-License-Identifier: LGPL-2.1-or-later
// Bringing an opened card into the dialect the library speaks: echo off,
// numeric errors, GSM text, the unsolicited reports the state model lives
// on, and what the card can do (voice, removability, the SIM's home
// network). Ends with the device Initialized and the PIN state read.
#pragma once

#include "kite/frame/result.h"

namespace GSM {

class Device;

// One run of the set-up; throws the code of a step that must not fail. With
// fullSetup 0 only the probe, echo off, the error reporting, the firmware
// read, the character set and the PIN query are sent before the device
// becomes Initialized. waitMs is slept first.
void RunSetup(Device& device, int fullSetup, int waitMs);

// "ATE0" then "AT+CMEE=1". Throws the first failure.
void EnableExtendedErrorReporting(Device& device);

// The registration and cell-type reports, each switched on and queried at
// once, so that the answers set the state model. Throws the first failure.
void EnableRegistrationEvents(Device& device);

}  // namespace GSM

// Step 15 of the set-up on its own (basic guard, interface lock). Not part
// of the application's catalog.
KtResult KtEnableRegistrationEvents();
