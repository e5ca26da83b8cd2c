// SPDX-License-Identifier: GPL-2.0-or-later
// Voice calls, held by the kitectl that made or answered them, and monitor,
// which prints each notification until it is interrupted.
#include <gtest/gtest.h>
#include <signal.h>

#include "kitectl/kitectl_fixture.h"

namespace {

class KitectlCall : public KitectlTest {
  protected:
    // Reads the voice state from the simulator's snapshot; the tests expect 0 once a call is over.
    int VoiceState() const { return sim.Snapshot().voice.state; }
};

TEST_F(KitectlCall, DialledCallIsHeldUntilHangUpIsHandedToIt) {
    // This runs in the background because the dialling kitectl holds the call until the call ends.
    KitectlProcess dial({"call", "dial", "+4930123456"}, Options());
    ASSERT_TRUE(dial.WaitForError("Dialling +4930123456", 10000)) << dial.Err();
    ASSERT_TRUE(sim.WaitForCommand("ATD+4930123456;", 5000));
    // A separate kitectl can see the call held by the first one.
    const KitectlResult state = Run({"--json", "call"});
    EXPECT_TRUE(Contains(state.out, "\"voice_supported\":true")) << state.out;
    EXPECT_FALSE(Contains(state.out, "\"state\":\"Disconnected\"")) << state.out;

    // The hangup from this second process is handed to the holder, which then exits with 0 and
    // prints "Call ended.".
    const KitectlResult hangup = Run({"call", "hangup"});
    EXPECT_EQ(hangup.status, 0) << hangup.err;
    EXPECT_EQ(dial.Wait(10000), 0) << dial.Err();
    EXPECT_TRUE(Contains(dial.Out(), "Call ended.")) << dial.Out();
    EXPECT_EQ(VoiceState(), 0);
}

TEST_F(KitectlCall, TheFarEndHangingUpEndsTheHolder) {
    KitectlProcess dial({"call", "dial", "5551234"}, Options());
    ASSERT_TRUE(sim.WaitForCommand("ATD5551234;", 10000));
    ASSERT_TRUE(dial.WaitForError("Dialling", 5000));
    // When the far end hangs up, the holder exits with status 0 and writes a Disconnected note on
    // stderr.
    sim.RemoteHangUp();
    EXPECT_EQ(dial.Wait(10000), 0) << dial.Err();
    EXPECT_TRUE(Contains(dial.Err(), "Call: Disconnected")) << dial.Err();
}

TEST_F(KitectlCall, AnsweredCallIsHungUpOnInterrupt) {
    // The ring timeout is given in seconds; 10 leaves room for the simulated call to arrive.
    KitectlProcess answer({"call", "answer", "--ring-timeout", "10"}, Options());
    ASSERT_TRUE(answer.WaitForError("Waiting for a call...", 10000)) << answer.Err();
    sim.IncomingCall("+4917099887");
    ASSERT_TRUE(answer.WaitForError("Answered the call from +4917099887.", 10000)) << answer.Err();
    // The call is answered with exactly one ATA.
    EXPECT_EQ(sim.CountCommands("ATA"), 1);
    // SIGINT makes the holder hang up with one ATH and exit with 0.
    answer.Signal(SIGINT);
    EXPECT_EQ(answer.Wait(10000), 0) << answer.Err();
    EXPECT_TRUE(Contains(answer.Out(), "Hung up.")) << answer.Out();
    EXPECT_EQ(sim.CountCommands("ATH"), 1);
    EXPECT_EQ(VoiceState(), 0);
}

TEST_F(KitectlCall, NoCallIsAFailureWithAReason) {
    // If no call arrives within 0.3 seconds, the command fails with status 1 and states the
    // reason.
    const KitectlResult ring = Run({"call", "answer", "--ring-timeout", "0.3"});
    EXPECT_EQ(ring.status, 1);
    EXPECT_TRUE(Contains(ring.err, "no call came in within the time limit")) << ring.err;
    const KitectlResult hangup = Run({"call", "hangup"});
    EXPECT_EQ(hangup.status, 1);
    EXPECT_TRUE(Contains(hangup.err, "no call: no 'kitectl call' holds a call")) << hangup.err;
    sim.Edit([](cardsim::CardState& s) { s.identity.voice = false; });
    // Plugging the card in again makes the changed identity be read, so the dial then fails
    // because voice is not supported.
    sim.Plug();
    const KitectlResult unsupported = Run({"call", "dial", "5551234"});
    EXPECT_EQ(unsupported.status, 1);
    EXPECT_TRUE(Contains(unsupported.err, "0x84000013 (KtErrorVoiceNotSupported)"))
        << unsupported.err;
}

class KitectlMonitor : public KitectlTest {
  protected:
    // Whether text appears in the output after the last occurrence of mark.
    static bool WaitUntilText(const KitectlProcess& process, const std::string& mark,
                              const std::string& text, int timeoutMs) {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (std::chrono::steady_clock::now() < deadline) {
            const std::string out = process.Out();
            // rfind takes the last mark, so text printed before a later mark does not count.
            const size_t at = out.rfind(mark);
            if (at != std::string::npos && out.find(text, at) != std::string::npos) return true;
            // The output is polled every 20 ms until the deadline.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
};

TEST_F(KitectlMonitor, PrintsEachNotificationUntilTerminated) {
    KitectlProcess monitor({"monitor"}, Options());
    ASSERT_TRUE(monitor.WaitForOutput("device: Initialized", 10000)) << monitor.Err();
    ASSERT_TRUE(monitor.WaitForOutput("HSDPA: available", 10000)) << monitor.Out();
    sim.SetSignal(9, 2);
    // The shown pairs fit dBm = 2 × rssi − 113: rssi 9 gives -95, and rssi 14 in the status test
    // gives -85.
    EXPECT_TRUE(monitor.WaitForOutput("signal: rssi 9 (-95 dBm), ber 2", 5000)) << monitor.Out();
    sim.IncomingCall("+4917011111");
    EXPECT_TRUE(monitor.WaitForOutput("call: Ringing (+4917011111)", 5000)) << monitor.Out();

    // The card pulled and plugged again is set up again.
    sim.Unplug();
    EXPECT_TRUE(monitor.WaitForOutput("device: NotFound", 5000)) << monitor.Out();
    // Counting only from this point keeps the AT+CMEE=1 sent during the first setup from
    // satisfying the wait.
    const size_t before = sim.TranscriptSize();
    sim.Plug();
    EXPECT_TRUE(sim.WaitForCommand("AT+CMEE=1", 5000, before));
    // Initialized must come after the latest NotFound, not be the one printed at start-up.
    EXPECT_TRUE(WaitUntilText(monitor, "device: NotFound", "device: Initialized", 5000))
        << monitor.Out();

    // SIGTERM ends the monitor with status 0, just as SIGINT does.
    monitor.Signal(SIGTERM);
    EXPECT_EQ(monitor.Wait(10000), 0) << monitor.Err();
}

TEST_F(KitectlMonitor, JsonLinesForScripts) {
    KitectlProcess monitor({"--json", "monitor"}, Options());
    ASSERT_TRUE(monitor.WaitForOutput("\"event\":\"device_state\"", 10000)) << monitor.Err();
    sim.SetSignal(30, 0);
    ASSERT_TRUE(monitor.WaitForOutput(
        "\"event\":\"signal_quality\",\"number\":5,\"details\":{\"rssi\":30,\"ber\":0}}", 5000))
        << monitor.Out();
    monitor.Signal(SIGINT);
    EXPECT_EQ(monitor.Wait(10000), 0);
    // Every line is one object.
    const std::string out = monitor.Out();
    size_t start = 0;
    while (start < out.size()) {
        const size_t end = out.find('\n', start);
        // Every line, the last one included, must end with a newline; an empty output skips the
        // loop.
        ASSERT_NE(end, std::string::npos);
        EXPECT_EQ(out[start], '{');
        // end - 1 is the line's last character, so each line has to open with { and close with }.
        EXPECT_EQ(out[end - 1], '}');
        start = end + 1;
    }
}

}  // namespace
