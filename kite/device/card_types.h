// SPDX-License-Identifier: LGPL-2.1-or-later
// Card types and the capability predicates.
//
// The library does not probe the card for features: it decides from the
// card-info record that detection delivers. Every other layer asks these
// predicates instead of reading raw record fields.
#pragma once

namespace GSM {

// The record fields the predicates read, plus whether a card is open
// (device state not NotFound).
struct CardFacts {
    bool present = false;
    int cardState = 0;
    int cardType = 0;
    int cardKind = 0;
    int platform = 0;
    int radioCapability = 0;
    unsigned capabilityFlags = 0;
};

namespace CardType {
constexpr int None = 0x0000;
constexpr int EdgeFamily = 0x0800;     // first family with EDGE
constexpr int AntennaFamily = 0x0B00;  // first family reporting an antenna level
constexpr int Type0300 = 0x0300;
constexpr int Type0400 = 0x0400;
constexpr int Type0500 = 0x0500;
constexpr int Type0B00 = 0x0B00;
constexpr int Type0C00 = 0x0C00;
constexpr int Type0D00 = 0x0D00;
constexpr int Type0E00 = 0x0E00;
}  // namespace CardType

// The label of a card-type code: "None" for 0, a short model name for a
// known code, "<unknown card 0x%04X>" otherwise. The unknown-code text lives
// in one shared buffer, valid until the next call for an unknown code.
const char* CardTypeLabel(int code);

bool IsEdgeCapable(const CardFacts& card);
bool IsAntennaLevelCapable(const CardFacts& card);
bool IsVoiceCapableKind(const CardFacts& card);
bool IsAirInterfaceCapable(const CardFacts& card);
bool IsPlatform2(const CardFacts& card);
bool IsPlatform3(const CardFacts& card);
bool IsKind3OnPlatform2(const CardFacts& card);
bool HasNoUmts(const CardFacts& card);
bool CanUsePortDuringCall(const CardFacts& card);
bool IsCardFlag2Clear(const CardFacts& card);
bool HasSystemSelectionQuery(const CardFacts& card);
bool HasExtendedSetup(const CardFacts& card);

// The removability type the set-up stores for a card type. For 0x0C00 it
// depends on the serial-number answer (cgsnAnswer); other types ignore it.
int RemovabilityTypeFor(int cardType, const char* cgsnAnswer);

}  // namespace GSM
