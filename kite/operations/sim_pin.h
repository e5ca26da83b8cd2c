// SPDX-License-Identifier: LGPL-2.1-or-later
// SIM, PIN and lock operations: what the card says about the SIM's lock
// and the commands that change it. Each throws the card's failure; the
// public functions take the interface lock and apply the guards.
#pragma once

#include "kite/frame/kt_string.h"
#include "kite/frame/result.h"

namespace GSM {

class Device;

// ---- Reading the lock state ----------------------------------------------------
// "AT+CPIN?": the PinState. A SIM that is not ready yet ("+CME ERROR: 522")
// is asked again every second, 30 times at most, then reads as PinUnknown.
// The first time the SIM is found unlocked the post-PIN operation runs.
int ReadPinState(Device& device);
// "AT_OBLS": 1 when the SIM reports itself ready in all three respects.
int QuerySimStatus(Device& device);
// "AT+CLCK=\"SC\",2": 1 when the PIN is asked for at power-on.
int ReadPinLockState(Device& device);
// "AT_OERCN?": the two retry counters in the card's order.
void ReadPinRetryCounters(Device& device, int* first, int* second);

// ---- The post-PIN operation ----------------------------------------------------
// Radio-technology reports (platform 3) and the message routing the SMS
// functions rely on; both steps always run. Returns the first failure.
KtResult RunPostPinOperation(Device& device);
// Runs it unless it has run since the card was opened; logs a failure.
void RunPostPinOperationOnce(Device& device);

// ---- Changing the lock ----------------------------------------------------------
// The secrets must have passed the checks of sim_pin_text.h.
void EnterPin(Device& device, const char* pin);
void EnterPuk(Device& device, const char* puk, const char* newPin);
void ChangePin(Device& device, const char* oldPin, const char* newPin);
void SetPinLock(Device& device, int enable, const char* pin);

// ---- Identity of the SIM ------------------------------------------------------------
// "AT+CIMI" once: the IMSI, the first answer line whole.
KtString ReadImsiOnce(Device& device);
// The IMSI into buffer (size >= 2), refused unless the PIN state is
// PinReady; up to five attempts.
void ReadImsi(Device& device, char* buffer, unsigned size);
// The ICCID from the SIM's file 0x2FE2 into buffer (size >= 2), digits in
// reading order.
void ReadIccid(Device& device, char* buffer, unsigned size);
// Swaps each pair of neighbouring characters (the SIM stores the ICCID's
// digits as swapped nibbles); a last odd character stays.
void SwapDigitPairs(char* text);

// ---- Card commands passed through ------------------------------------------------------
// "AT_OSUDL", sent as it is.
void ExecuteOsudl(Device& device);
// "AT_OSRLS": the value the card reports, passed on unexamined.
int QueryOsrls(Device& device);

}  // namespace GSM
