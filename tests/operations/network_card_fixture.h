// SPDX-License-Identifier: GPL-2.0-or-later
// The library against a simulated card that is registered and set up, for
// the network, band, radio, identity and voice operations.
#pragma once

#include <functional>
#include <string>

#include "kite/communicator/card_info.h"
#include "support/library_fixture.h"

class RegisteredCard : public LibraryWithCard {
  protected:
    void SetUp() override;

    // Plugs a card whose SIM needs no PIN, runs the set-up and waits until
    // the device is packet-switched registered. voice: the card carries
    // voice calls.
    bool BringUp(bool voice = false);
    // Changes the card facts the operations decide on (platform, card type,
    // radio capability, flags) for the open card.
    static void ChangeCard(const std::function<void(PwCardInfo&)>& change);
    // Sends a command through the raw command interface; true on OK.
    static bool Raw(const char* command);
    // Polls the packet-switched state until it is state.
    static bool WaitForPacketState(int state, int timeoutMs = 3000);
    // Number of transcript lines that match pattern since the last Mark().
    void Mark() { mark_ = sim.TranscriptSize(); }
    int SentSinceMark(const std::string& pattern) const;

  private:
    size_t mark_ = 0;
};
