// SPDX-License-Identifier: GPL-2.0-or-later
// A program that does not use this library holds the card's command port:
// a stand-in for the desktop's modem prober, started as root, opens the
// port in exclusive mode, sends "AT" and reads its answer. The library
// names it, never opens the port beside it (it would read the prober's
// answers), leaves its exclusive mode alone, and takes the card up by
// itself once the prober has let go.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "kite/device/device_types.h"
#include "kite/kite.h"
#include "support/library_fixture.h"
#include "support/port_prober_process.h"

namespace {

constexpr int kAnswerMs = 10000;

class PortHolder : public LibraryWithCard {
  protected:
    std::string Sentence() {
        char buffer[200] = "unchanged";
        const KtResult result = KtGetPortHolder(buffer, sizeof buffer);
        return std::to_string(result) + ": " + buffer;
    }
};

TEST_F(PortHolder, AProberIsNamedLeftAloneAndTheCardTakenUpWhenItLetsGo) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root: the stand-in prober is a root process, which passes the "
                        "port's exclusive mode just as the library would";
    }
    KtUninitialize();
    sim.Plug();
    PortProber prober;
    ASSERT_TRUE(prober.Start(sim.Root() + cardsim::CardSimulator::DevicePath(0)));
    ASSERT_EQ(prober.Line(), "opened");
    ASSERT_EQ(prober.Line(), "OK");
    sim.ClearTranscript();

    notifications.Clear();
    ASSERT_EQ(KtInitialize(nullptr, &NotificationLog::OnEvent, &NotificationLog::OnError), 0);
    ASSERT_TRUE(notifications.WaitForErrors(1, std::chrono::milliseconds(kAnswerMs)));
    const RecordedError error = notifications.Errors().front();
    EXPECT_EQ(error.kind, KtErrorKindCard);
    EXPECT_EQ(error.code, KtErrorPortHeld);
    EXPECT_EQ(Sentence(),
              "0: port_prober (pid " + std::to_string(prober.Pid()) + ") has /dev/ttyHS0 open");
    int state = -1;
    ASSERT_EQ(KtGetDeviceState(&state), 0);
    EXPECT_EQ(state, GSM::NotFound);

    // The library keeps trying, but never beside the prober: the prober
    // still gets its own answer, the card heard nothing else, and the
    // exclusive mode is still the prober's.
    ASSERT_TRUE(prober.Ask("at"));
    EXPECT_EQ(prober.Line(), "OK");
    ASSERT_TRUE(prober.Ask("exclusive"));
    EXPECT_EQ(prober.Line(), "exclusive 1");
    for (const auto& entry : sim.Transcript()) EXPECT_EQ(entry.text, "AT");
    EXPECT_EQ(notifications.Errors().size(), 1u) << "the same holder is reported once";

    // Once it lets go the card is found and set up, without a restart.
    EXPECT_EQ(prober.LetGo(), 0);
    ASSERT_TRUE(WaitForDeviceState(GSM::Found, std::chrono::milliseconds(kAnswerMs)));
    ASSERT_EQ(KtInitDevice(1, 0), 0);
    ASSERT_EQ(KtGetDeviceState(&state), 0);
    EXPECT_EQ(state, GSM::Initialized);
    EXPECT_EQ(Sentence(), std::to_string(KtErrorNotAvailable) + ": ");
}

TEST_F(PortHolder, NoSentenceOnceThePortOpened) {
    ASSERT_TRUE(PlugAndWaitFound());
    char small[1] = {'x'};
    EXPECT_EQ(KtGetPortHolder(nullptr, 10), KtErrorInvalidArgument);
    EXPECT_EQ(KtGetPortHolder(small, 1), KtErrorInvalidArgument);
    EXPECT_EQ(small[0], 'x');
    char buffer[8];
    EXPECT_EQ(KtGetPortHolder(buffer, sizeof buffer), KtErrorNotAvailable);
    EXPECT_STREQ(buffer, "");
}

}  // namespace
