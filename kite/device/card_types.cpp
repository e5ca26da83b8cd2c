// SPDX-License-Identifier: LGPL-2.1-or-later
#include "kite/device/card_types.h"

#include <cstdio>
#include <cstring>

#include "kite/communicator/card_info.h"

namespace GSM {

namespace {

// One row of kCardLabels: a card-type code and its model name.
struct CardLabel {
    int code;
    const char* label;
};

// Model names of the known card types: family number, then the edition
// (".0" to ".4") or the faster variant's edition ("HS.0" to "HS.3").
const CardLabel kCardLabels[] = {
    {0x0000, "None"},       {0x0100, "KC-1.0"},     {0x0101, "KC-1.1"},     {0x0102, "KC-1.2"},
    {0x0200, "KC-2.0"},     {0x0201, "KC-2.1"},     {0x0202, "KC-2.2"},     {0x0300, "KC-3.0"},
    {0x0400, "KC-4.0"},     {0x0500, "KC-5.0"},     {0x0600, "KC-6.0"},     {0x0601, "KC-6.1"},
    {0x0602, "KC-6.2"},     {0x0603, "KC-6.3"},     {0x0604, "KC-6.4"},     {0x0700, "KC-7.0"},
    {0x0701, "KC-7.1"},     {0x0800, "KC-8.0"},     {0x0900, "KC-9.0"},     {0x0901, "KC-9.1"},
    {0x0A00, "KC-10.0"},    {0x0B00, "KC-11.0"},    {0x0B01, "KC-11.1"},    {0x0B02, "KC-11.2"},
    {0x0B03, "KC-11.3"},    {0x0B20, "KC-11 HS.0"}, {0x0B21, "KC-11 HS.1"}, {0x0B22, "KC-11 HS.2"},
    {0x0B23, "KC-11 HS.3"}, {0x0C00, "KC-12.0"},    {0x0C20, "KC-12 HS.0"}, {0x0D00, "KC-13.0"},
    {0x0E00, "KC-14.0"},    {0x0E20, "KC-14 HS.0"}, {0x0F00, "KC-15.0"},    {0x0F01, "KC-15.1"},
    {0x0F02, "KC-15.2"},    {0x0F03, "KC-15.3"},    {0x0F20, "KC-15 HS.0"}, {0x0F21, "KC-15 HS.1"},
    {0x0F22, "KC-15 HS.2"}, {0x0F23, "KC-15 HS.3"}, {0x1000, "KC-16.0"},    {0x1020, "KC-16 HS.0"},
    {0x1100, "KC-17.0"},    {0x1120, "KC-17 HS.0"},
};

// Shared by every unknown code, so a later unknown lookup overwrites the text an earlier one
// returned.
char gUnknownLabel[32];

bool IsKind1Or2(const CardFacts& card) {
    return card.cardKind == 1 || card.cardKind == 2;
}

}  // namespace

// A linear search; a code absent from the table, such as 0x0B04, gets "<unknown card 0x0B04>".
const char* CardTypeLabel(int code) {
    for (const CardLabel& entry : kCardLabels) {
        if (entry.code == code) return entry.label;
    }
    std::snprintf(gUnknownLabel, sizeof gUnknownLabel, "<unknown card 0x%04X>", code);
    return gUnknownLabel;
}

// An ordered comparison: any present card at 0x0800 or above counts, including codes missing from
// the label table.
bool IsEdgeCapable(const CardFacts& card) {
    return card.present && card.cardType >= CardType::EdgeFamily;
}

// Present cards from 0x0B00 upwards, with type 0x0D00 alone excluded.
bool IsAntennaLevelCapable(const CardFacts& card) {
    return card.present && card.cardType >= CardType::AntennaFamily &&
           card.cardType != CardType::Type0D00;
}

// Kinds 1 and 2 count whatever their type, and type 0x0300 counts whatever its kind.
bool IsVoiceCapableKind(const CardFacts& card) {
    return card.present && (IsKind1Or2(card) || card.cardType == CardType::Type0300);
}

// Present cards count unless they are of kind 1 or 2 or of type 0x0300, 0x0400 or 0x0500.
bool IsAirInterfaceCapable(const CardFacts& card) {
    return card.present &&
           !(IsKind1Or2(card) || card.cardType == CardType::Type0300 ||
             card.cardType == CardType::Type0400 || card.cardType == CardType::Type0500);
}

bool IsPlatform2(const CardFacts& card) {
    return card.present && card.platform == 2;
}

bool IsPlatform3(const CardFacts& card) {
    // Unlike its neighbours it does not test present; it requires card state 3 instead.
    return card.cardState == 3 && card.platform == 3;
}

bool IsKind3OnPlatform2(const CardFacts& card) {
    return card.present && card.platform == 2 && card.cardKind == 3;
}

bool HasNoUmts(const CardFacts& card) {
    // No present test: a card state of 2 or below counts on its own, and otherwise clearing bit
    // 0x4 lets capability values 3 and 7 both count.
    return card.cardState <= 2 || (card.radioCapability & ~0x4) == 3;
}

bool CanUsePortDuringCall(const CardFacts& card) {
    return card.present && (card.capabilityFlags & PwCapPortUsableWhileConnected) != 0;
}

bool IsCardFlag2Clear(const CardFacts& card) {
    // Answers from the flags alone, without the present test that the other flag checks make.
    return (card.capabilityFlags & PwCapFlag2) == 0;
}

bool HasSystemSelectionQuery(const CardFacts& card) {
    return card.present && (card.capabilityFlags & PwCapSystemSelection) != 0;
}

bool HasExtendedSetup(const CardFacts& card) {
    return card.present && (card.capabilityFlags & PwCapAuthentication) != 0;
}

// For 0x0C00, no answer or an answer without a comma gives 0; with a comma, "123,Z9" gives 3 and
// "123,A" gives 1. Types not listed give 2.
int RemovabilityTypeFor(int cardType, const char* cgsnAnswer) {
    switch (cardType) {
        case 0x0C00:
            if (cgsnAnswer == nullptr || std::strchr(cgsnAnswer, ',') == nullptr) return 0;
            return std::strstr(cgsnAnswer, ",Z") != nullptr ? 3 : 1;
        case 0x0900:
        case 0x0901:
        case 0x0E00:
        case 0x1000:
        case 0x1020:
            return 1;
        case 0x0A00:
        case 0x0D00:
            return 3;
        default:
            return 2;
    }
}

}  // namespace GSM
