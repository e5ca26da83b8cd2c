// SPDX-License-Identifier: GPL-2.0-or-later
#include "network_card_fixture.h"

#include "kite/device/device.h"
#include "kite/frame/api_call.h"
#include "kite/kite.h"
#include "support/test_seam.h"

void RegisteredCard::SetUp() {
    LibraryWithCard::SetUp();
    // Busy answers are retried quickly; the 20 s limit is tested elsewhere.
    ChangeTestTimings([](KtLibraryTimings& t) { t.busyRetryPauseMs = 20; });
}

bool RegisteredCard::BringUp(bool voice) {
    sim.Edit([voice](cardsim::CardState& s) {
        s.sim.pinLock = false;
        s.identity.voice = voice;
    });
    if (!PlugAndInitialize()) return false;
    if (!WaitForPacketState(GSM::Registered, 15000)) return false;
    // Registration makes the device ask for the EDGE state once; let that
    // pass so that it does not mix with what a test sends.
    return sim.WaitForCommand("AT_OCTI?", 10000) && Raw("AT");
}

void RegisteredCard::ChangeCard(const std::function<void(PwCardInfo&)>& change) {
    ChangeTestCard(change);
}

bool RegisteredCard::Raw(const char* command) {
    return KtSendAtCommand(command, 2000, nullptr, 0) == 0;
}

bool RegisteredCard::WaitForPacketState(int state, int timeoutMs) {
    return WaitUntil(
        [state] {
            int current = -1;
            return KtGetPacketSwitchedState(&current) == 0 && current == state;
        },
        std::chrono::milliseconds(timeoutMs));
}

int RegisteredCard::SentSinceMark(const std::string& pattern) const {
    int count = 0;
    const std::vector<cardsim::TranscriptEntry> entries = sim.Transcript();
    for (size_t i = mark_; i < entries.size(); ++i) {
        if (cardsim::PatternMatches(pattern, entries[i].text)) ++count;
    }
    return count;
}
