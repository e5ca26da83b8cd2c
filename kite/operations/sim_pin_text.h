// SPDX-License-Identifier: LGPL-2.1-or-later
// Checks on the secrets a caller hands to the PIN functions. A secret is
// put between double quotes inside an AT command line, so anything but the
// digits the SIM accepts could change what that line does: such a text is
// refused before anything is sent.
#pragma once

namespace GSM {

// PIN: 4 to 8 decimal digits; PUK: exactly 8 (3GPP TS 31.101, TS 22.030).
constexpr int kPinMinDigits = 4;
constexpr int kPinMaxDigits = 8;
constexpr int kPukDigits = 8;

// Whether text is a usable PIN / PUK (null and empty are not).
bool IsValidPin(const char* text);
bool IsValidPuk(const char* text);

// Throw KtErrorInvalidArgument for a text that is not usable.
void RequirePin(const char* text);
void RequirePuk(const char* text);

}  // namespace GSM
