// SPDX-License-Identifier: GPL-2.0-or-later
#include "kite/device/card_types.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "kite/device/device_types.h"
#include "kite/device/virtual_home_networks.h"
#include "kite/frame/result.h"

using namespace GSM;

namespace {

// Only the type and presence vary; the other fields are fixed values under which the tests below
// treat the card as fully present, and single tests then change one field at a time.
CardFacts Card(int type, bool present = true) {
    CardFacts card;
    card.present = present;
    card.cardState = 3;
    card.cardType = type;
    card.platform = 2;
    card.radioCapability = 11;
    card.capabilityFlags = 0x261;
    return card;
}

}  // namespace

TEST(CardTypes, Labels) {
    EXPECT_STREQ(CardTypeLabel(0), "None");
    // An unlabelled code is printed in four uppercase hex digits.
    EXPECT_STREQ(CardTypeLabel(0x1220), "<unknown card 0x1220>");
    const std::string known = CardTypeLabel(0x0B21);
    EXPECT_EQ(known.find("unknown"), std::string::npos);
    EXPECT_FALSE(known.empty());
}

// Every labelled code, and codes beside them that have no label.
TEST(CardTypes, EveryLabelledCode) {
    const struct {
        int code;
        const char* label;
    } labelled[] = {
        {0x0000, "None"},       {0x0100, "KC-1.0"},     {0x0101, "KC-1.1"},
        {0x0102, "KC-1.2"},     {0x0200, "KC-2.0"},     {0x0201, "KC-2.1"},
        {0x0202, "KC-2.2"},     {0x0300, "KC-3.0"},     {0x0400, "KC-4.0"},
        {0x0500, "KC-5.0"},     {0x0600, "KC-6.0"},     {0x0601, "KC-6.1"},
        {0x0602, "KC-6.2"},     {0x0603, "KC-6.3"},     {0x0604, "KC-6.4"},
        {0x0700, "KC-7.0"},     {0x0701, "KC-7.1"},     {0x0800, "KC-8.0"},
        {0x0900, "KC-9.0"},     {0x0901, "KC-9.1"},     {0x0A00, "KC-10.0"},
        {0x0B00, "KC-11.0"},    {0x0B01, "KC-11.1"},    {0x0B02, "KC-11.2"},
        {0x0B03, "KC-11.3"},    {0x0B20, "KC-11 HS.0"}, {0x0B21, "KC-11 HS.1"},
        {0x0B22, "KC-11 HS.2"}, {0x0B23, "KC-11 HS.3"}, {0x0C00, "KC-12.0"},
        {0x0C20, "KC-12 HS.0"}, {0x0D00, "KC-13.0"},    {0x0E00, "KC-14.0"},
        {0x0E20, "KC-14 HS.0"}, {0x0F00, "KC-15.0"},    {0x0F01, "KC-15.1"},
        {0x0F02, "KC-15.2"},    {0x0F03, "KC-15.3"},    {0x0F20, "KC-15 HS.0"},
        {0x0F21, "KC-15 HS.1"}, {0x0F22, "KC-15 HS.2"}, {0x0F23, "KC-15 HS.3"},
        {0x1000, "KC-16.0"},    {0x1020, "KC-16 HS.0"}, {0x1100, "KC-17.0"},
        {0x1120, "KC-17 HS.0"},
    };
    // The count check fails if a row is dropped from or added to the table.
    EXPECT_EQ(sizeof labelled / sizeof labelled[0], 46u);
    for (const auto& entry : labelled) {
        EXPECT_STREQ(CardTypeLabel(entry.code), entry.label) << std::hex << entry.code;
    }
    // Codes right beside labelled ones, such as 0x0B04 after 0x0B03 and 0x0B24 after 0x0B23, plus
    // 0x1200 and 0xFFFF beyond the highest.
    for (int code : {0x0001, 0x0103, 0x0203, 0x0605, 0x0702, 0x0801, 0x0B04, 0x0B24, 0x0C01, 0x0C21,
                     0x0D01, 0x0E01, 0x0F04, 0x0F24, 0x1001, 0x1121, 0x1200, 0xFFFF}) {
        char expected[32];
        // %04X pads small codes, so 0x0001 becomes "<unknown card 0x0001>".
        std::snprintf(expected, sizeof expected, "<unknown card 0x%04X>", code);
        EXPECT_STREQ(CardTypeLabel(code), expected) << std::hex << code;
    }
}

TEST(CardTypes, PresenceGatesMostPredicates) {
    // A closed card keeps a type that would otherwise pass these predicates, so the false results
    // come from presence alone.
    const CardFacts closed = Card(0x0F00, false);
    EXPECT_FALSE(IsEdgeCapable(closed));
    EXPECT_FALSE(IsAntennaLevelCapable(closed));
    EXPECT_FALSE(CanUsePortDuringCall(closed));
    EXPECT_FALSE(IsPlatform2(closed));
    EXPECT_FALSE(HasExtendedSetup(closed));
    EXPECT_FALSE(HasSystemSelectionQuery(closed));
    // These follow the record whether or not the card is open.
    CardFacts platform3 = closed;
    // IsPlatform3, IsCardFlag2Clear and HasNoUmts read their fields even from a closed card.
    platform3.platform = 3;
    EXPECT_TRUE(IsPlatform3(platform3));
    EXPECT_TRUE(IsCardFlag2Clear(closed));
    CardFacts noUmts = closed;
    noUmts.radioCapability = 7;
    EXPECT_TRUE(HasNoUmts(noUmts));
}

TEST(CardTypes, ThresholdsAndSingleTypes) {
    struct Case {
        int type;
        bool edge;
        bool antenna;
        bool air;
        bool voiceKind;
    };
    // 0x0D00 is EDGE-capable but not antenna-level while 0x0B00 and 0x0D01 are both, so antenna
    // capability is not one threshold on the type; the unlabelled 0x1220 still passes the three
    // capability checks.
    const Case cases[] = {
        {0x0700, false, false, true, false},  {0x0800, true, false, true, false},
        {0x0B00, true, true, true, false},    {0x0D00, true, false, true, false},
        {0x0D01, true, true, true, false},    {0x0300, false, false, false, true},
        {0x0400, false, false, false, false}, {0x0500, false, false, false, false},
        {0x1220, true, true, true, false},
    };
    for (const Case& c : cases) {
        const CardFacts card = Card(c.type);
        EXPECT_EQ(IsEdgeCapable(card), c.edge) << std::hex << c.type;
        EXPECT_EQ(IsAntennaLevelCapable(card), c.antenna) << std::hex << c.type;
        EXPECT_EQ(IsAirInterfaceCapable(card), c.air) << std::hex << c.type;
        EXPECT_EQ(IsVoiceCapableKind(card), c.voiceKind) << std::hex << c.type;
    }
    CardFacts kind2 = Card(0x1220);
    // cardKind 2 turns voice kind on and air interface off even for a type that passes the air
    // check by itself.
    kind2.cardKind = 2;
    EXPECT_TRUE(IsVoiceCapableKind(kind2));
    EXPECT_FALSE(IsAirInterfaceCapable(kind2));
}

TEST(CardTypes, UmtsAndFlags) {
    CardFacts card = Card(0x1220);
    EXPECT_FALSE(HasNoUmts(card));
    card.radioCapability = 3;
    EXPECT_TRUE(HasNoUmts(card));
    card.radioCapability = 11;
    // With the radio capability back at 11, cardState 2 alone makes the card count as without
    // UMTS.
    card.cardState = 2;
    EXPECT_TRUE(HasNoUmts(card)) << "a card not fully present counts as without UMTS";
    card = Card(0x1220);
    EXPECT_TRUE(CanUsePortDuringCall(card));
    EXPECT_TRUE(HasExtendedSetup(card));
    EXPECT_TRUE(HasSystemSelectionQuery(card));
    // With flags 0x4 the flag-2 check fails, and CanUsePortDuringCall follows it.
    card.capabilityFlags = 0x4;
    EXPECT_FALSE(IsCardFlag2Clear(card));
    EXPECT_FALSE(CanUsePortDuringCall(card));
    card.cardKind = 3;
    EXPECT_TRUE(IsKind3OnPlatform2(card));
}

TEST(CardTypes, RemovabilityType) {
    // For 0x0C00 the letter after the comma picks the value (none gives 0, Z gives 3, A gives 1);
    // the other types here, with no text, get theirs from the type alone.
    EXPECT_EQ(RemovabilityTypeFor(0x0C00, "123456789012345"), 0);
    EXPECT_EQ(RemovabilityTypeFor(0x0C00, "123456789012345,Z"), 3);
    EXPECT_EQ(RemovabilityTypeFor(0x0C00, "123456789012345,A"), 1);
    EXPECT_EQ(RemovabilityTypeFor(0x0900, nullptr), 1);
    EXPECT_EQ(RemovabilityTypeFor(0x0D00, nullptr), 3);
    EXPECT_EQ(RemovabilityTypeFor(0x1220, nullptr), 2);
}

TEST(VirtualHomeNetworks, BuiltInGroupAndCapacity) {
    VirtualHomeNetworks table;
    // Membership is ordered: a network with a SIM matches, the same values swapped do not.
    EXPECT_TRUE(table.Matches(KITE_TEST_VIRTUAL_HOME_NETWORK, KITE_TEST_VIRTUAL_HOME_SIM));
    EXPECT_FALSE(table.Matches(KITE_TEST_VIRTUAL_HOME_NETWORK, 0)) << "0 is never a member";
    EXPECT_FALSE(table.Matches(KITE_TEST_VIRTUAL_HOME_SIM, KITE_TEST_VIRTUAL_HOME_NETWORK));
    // The 0 at index 2 ends the network list although 4 is passed, so 26203 is never added.
    const int networks[] = {26201, 26202, 0, 26203};
    const int sims[] = {26299};
    table.AddGroup(networks, 4, sims, 1);
    EXPECT_TRUE(table.Matches(26202, 26299));
    EXPECT_FALSE(table.Matches(26203, 26299)) << "a list ends at its first 0";
    while (table.GroupCount() < VirtualHomeNetworks::kMaxGroups) table.AddGroup(sims, 1, sims, 1);
    // Identical groups still count, so the table fills to kMaxGroups; one more AddGroup throws
    // KtErrorNotAvailable and adds nothing, as the last check shows.
    try {
        table.AddGroup(sims, 1, networks, 1);
        FAIL() << "an eleventh group must be refused";
    } catch (KtResult code) {
        EXPECT_EQ(code, KtErrorNotAvailable);
    }
    EXPECT_FALSE(table.Matches(26299, 26201));
}

TEST(DeviceTypes, Names) {
    EXPECT_STREQ(AccessTechnologyName(7), "<unknown AccessTechnology>");
    EXPECT_STREQ(RegistrationStateName(RegisteredRoaming), "RegisteredRoaming");
    EXPECT_STREQ(NetworkFlagName(1), "registered");
    EXPECT_STREQ(SimStateName(0), "uninitialized");
    EXPECT_TRUE(IsRegistered(Registered));
    EXPECT_FALSE(IsRegistered(Registering));
}
