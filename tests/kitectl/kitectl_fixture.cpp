// SPDX-License-Identifier: GPL-2.0-or-later
#include "kitectl/kitectl_fixture.h"

#include <signal.h>

// The PIN lock is switched off before the card is plugged, so every test starts with an unlocked
// SIM; a test that wants the lock sets it with sim.Edit after this.
void KitectlTest::SetUp() {
    sim.Edit([](cardsim::CardState& s) { s.sim.pinLock = false; });
    sim.Plug();
}

// There is only something to stop when HoldCard ran; the holder must end with status 0 within 10 s
// after SIGTERM, or the test fails.
void KitectlTest::TearDown() {
    if (!holder_) return;
    holder_->Signal(SIGTERM);
    EXPECT_EQ(holder_->Wait(10000), 0) << holder_->Err();
}

void KitectlTest::HoldCard() {
    holder_ = std::make_unique<KitectlProcess>(std::vector<std::string>{"monitor"}, Options());
    // The holder counts as ready only once "Monitoring the card" shows on its error stream, so
    // later Runs find it holding the card.
    ASSERT_TRUE(holder_->WaitForError("Monitoring the card", 10000)) << holder_->Err();
}

KitectlOptions KitectlTest::Options(const std::string& input) const {
    KitectlOptions options;
    options.root = sim.Root();
    options.input = input;
    return options;
}

KitectlResult KitectlTest::Run(const std::vector<std::string>& arguments,
                               const std::string& input) {
    return RunKitectl(arguments, Options(input));
}

std::string KitectlTest::HostPath(const std::string& relative) const {
    return sim.Root() + "/" + relative;
}

// An empty part always counts as contained.
bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}
