// SPDX-License-Identifier: GPL-2.0-or-later
// Helpers for the set-up, SIM and PIN tests against the simulated card.
#pragma once

#include <string>
#include <vector>

#include "kite/communicator/card_info.h"
#include "kite/device/device.h"
#include "sim/lib/card_simulator.h"
#include "support/test_seam.h"

namespace setup_test {

// The facts of a card that detection never reports (it reports type
// 0x1220, platform 2, radio capability 11, kind 0). They replace the
// detected ones in what the device reads until the test ends.
struct CardFactsOverride {
    int cardType = kPwDetectedCardType;
    int platform = kPwDetectedPlatform;
    int cardKind = 0;
    int radioCapability = kPwDetectedRadioCapability;
    std::uint32_t capabilityFlags = kPwDetectedCardCapabilities;
};

inline void UseCard(const CardFactsOverride& facts) {
    ChangeTestCard([facts](PwCardInfo& record) {
        record.cardType = facts.cardType;
        record.platform = facts.platform;
        record.cardKind = facts.cardKind;
        record.radioCapability = facts.radioCapability;
        record.capabilityFlags = facts.capabilityFlags;
    });
}

// The command lines the card received, in order.
inline std::vector<std::string> Commands(const cardsim::CardSimulator& sim) {
    std::vector<std::string> lines;
    for (const cardsim::TranscriptEntry& entry : sim.Transcript()) lines.push_back(entry.text);
    return lines;
}

// The SIM asks for no PIN at power-on.
inline void UnlockedSim(cardsim::CardSimulator& sim) {
    sim.Edit([](cardsim::CardState& s) { s.sim.pinLock = false; });
}

}  // namespace setup_test
