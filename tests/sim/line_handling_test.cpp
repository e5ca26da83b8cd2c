// SPDX-License-Identifier: GPL-2.0-or-later
// The card's line handling over a real pseudo-terminal: echo, final results,
// table dispatch, scripted answers, injection, stalls, the GSM character set
// and the transcript.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "sim/lib/card_simulator.h"
#include "tests/sim/host_port.h"

using namespace cardsim;
using namespace std::string_literals;

namespace {

// Each test gets its own plugged-in simulator and a host port opened on the ttyHS0 node under the
// simulator's root, configured as HostPort does it.
class SimLine : public ::testing::Test {
  protected:
    void SetUp() override {
        // Plug runs before the port is opened, because the device path is built from sim.Root().
        sim.Plug();
        host = std::make_unique<HostPort>(sim.Root() + "/dev/ttyHS0");
        // ok() is false if either the open or the tcsetattr failed, and ASSERT here stops the test
        // before any command is sent to a dead descriptor.
        ASSERT_TRUE(host->ok());
    }

    // Echo off and numeric errors, as a host's set-up leaves the card.
    void Quiet() {
        // The ATE0 line is still echoed, as the command text plus its CR, because echo is only
        // switched off by that command itself; the answer then starts with its own CR LF.
        ASSERT_EQ(host->Command("ATE0"), "ATE0\r\r\nOK\r\n");
        // No echo is left by now, so the answer is only the framed OK.
        ASSERT_EQ(host->Command("AT+CMEE=1"), "\r\nOK\r\n");
    }

    // Members are destroyed in reverse order, so host closes its descriptor before the simulator
    // behind it goes away.
    CardSimulator sim;
    std::unique_ptr<HostPort> host;
};

}  // namespace

TEST_F(SimLine, EchoesUntilEchoIsSwitchedOff) {
    EXPECT_EQ(host->Command("AT"), "AT\r\r\nOK\r\n");
    EXPECT_EQ(host->Command("ATE0"), "ATE0\r\r\nOK\r\n");
    EXPECT_EQ(host->Command("AT"), "\r\nOK\r\n");
    // ATE1 arrives while echo is still off, so it is not echoed; the following lowercase "at" is
    // echoed exactly as typed.
    EXPECT_EQ(host->Command("ATE1"), "\r\nOK\r\n");
    EXPECT_EQ(host->Command("at"), "at\r\r\nOK\r\n");
    // An empty line (the lone CR a host sends to end a half-typed command) is ignored.
    host->Send("\r");
    // A 30 ms window with nothing in it shows that the lone CR produced neither an echo nor a
    // final result.
    EXPECT_EQ(host->ReadFor(30), "");
}

TEST_F(SimLine, FinalResultsFollowTheErrorMode) {
    ASSERT_EQ(host->Command("ATE0"), "ATE0\r\r\nOK\r\n");
    sim.AddCommand("+XFAIL", [](Card&, const Request&, Reply& r) { r.CmeError(10); });
    sim.AddCommand("+XSMS", [](Card&, const Request&, Reply& r) { r.CmsError(321); });
    struct Case {
        const char* command;
        const char* answer;
    } cases[] = {
        {"AT+XFAIL", "\r\nERROR\r\n"},  // before AT+CMEE=1 a card error is a plain ERROR
        {"AT+XSMS", "\r\n+CMS ERROR: 321\r\n"},
        {"AT+NOSUCH", "\r\nERROR\r\n"},
        {"garbage", "\r\nERROR\r\n"},
        {"AT+CMEE=1", "\r\nOK\r\n"},
        {"AT+XFAIL", "\r\n+CME ERROR: 10\r\n"},
        {"AT+CMEE?", "\r\n+CMEE: 1\r\n\r\nOK\r\n"},
        {"AT+CMEE=2", "\r\nOK\r\n"},
        {"AT+XFAIL", "\r\n+CME ERROR: SIM not inserted\r\n"},
        {"AT+CMEE=7", "\r\n+CME ERROR: operation not supported\r\n"},
    };
    // ReadFor is used instead of Command because most answers here are not OK, and Command would
    // wait its full 2 s for an OK that never comes. The cases also depend on their order:
    // AT+CMEE=7 is refused in words because mode 2 was set just before it.
    for (const Case& c : cases) {
        host->Send(std::string(c.command) + "\r\n");
        EXPECT_EQ(host->ReadFor(40), c.answer) << c.command;
    }
}

TEST_F(SimLine, DispatchesThroughTheTableAndStopsAtTheFirstFailure) {
    Quiet();
    // The handler runs on the card's thread while the test reads the count on its own, so the
    // counter is atomic.
    std::atomic<int> calls{0};  // written on the card's thread
    sim.AddCommand("+XA=*", [&calls](Card&, const Request& r, Reply& reply) {
        ++calls;
        // For AT+XA=1,"q;r" the args are 1,"q;r", and the quoted semicolon does not split the
        // line, so Params() has 2 entries.
        reply.Info("+XA: " + r.args + "|" + std::to_string(r.Params().size()));
    });
    // AT+XA=? reaches this handler, not the "=*" one, even though both patterns match it.
    sim.AddCommand("+XA=?", [](Card&, const Request&, Reply& reply) { reply.Info("+XA: (0-9)"); });
    EXPECT_EQ(host->Command("AT+XA=1,\"q;r\""), "\r\n+XA: 1,\"q;r\"|2\r\n\r\nOK\r\n");
    EXPECT_EQ(host->Command("AT+XA=?"), "\r\n+XA: (0-9)\r\n\r\nOK\r\n");
    // The two commands on one line produce their info lines in order and share a single final OK.
    EXPECT_EQ(host->Command("AT+XA=5;+CMEE?"), "\r\n+XA: 5|1\r\n+CMEE: 1\r\n\r\nOK\r\n");
    // calls stays at 2, from the two earlier lines, because the line stops at the failing command
    // and +XA=6 never runs.
    host->Send("AT+NOSUCH;+XA=6\r\n");
    EXPECT_EQ(host->ReadFor(40), "\r\nERROR\r\n");
    EXPECT_EQ(calls, 2);  // the command after the failure did not run
}

TEST_F(SimLine, ScriptedAnswersOverrideTheTable) {
    Quiet();
    // With a fourth argument of 1 this answer is used once; the second AT+CMEE? falls back to the
    // table's real value.
    sim.Script("AT+CMEE?", {"+CMEE: 9", "second"}, "OK", 1);
    // An empty final string makes the card send nothing at all, which is checked below with
    // ReadFor.
    sim.Script("AT+XHANG", {}, "");
    // The trailing * lets the pattern match AT+XERR=1.
    sim.Script("AT+XERR*", {}, "+CME ERROR: 769");
    EXPECT_EQ(host->Command("AT+CMEE?"), "\r\n+CMEE: 9\r\nsecond\r\n\r\nOK\r\n");
    EXPECT_EQ(host->Command("AT+CMEE?"), "\r\n+CMEE: 1\r\n\r\nOK\r\n");  // used up
    host->Send("AT+XERR=1\r\n");
    EXPECT_EQ(host->ReadFor(40), "\r\n+CME ERROR: 769\r\n");
    host->Send("AT+XHANG\r\n");
    EXPECT_EQ(host->ReadFor(40), "");  // no final result at all
    sim.ClearScripts();
    EXPECT_EQ(host->Command("AT+CMEE?"), "\r\n+CMEE: 1\r\n\r\nOK\r\n");
}

TEST_F(SimLine, DelaysOnlyWhenAsked) {
    Quiet();
    // The fifth argument holds the answer back for 150 ms; the check below allows 140 ms so that
    // timer granularity cannot fail it.
    sim.Script("AT+XSLOW", {"+XSLOW: 1"}, "OK", -1, 150);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(host->Command("AT+XSLOW"), "\r\n+XSLOW: 1\r\n\r\nOK\r\n");
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(140));
    EXPECT_EQ(host->Command("AT"), "\r\nOK\r\n");  // other commands stay instant
    // This delay applies to every command. The 20 ms read sees nothing, and ReadUntil's default 2
    // s then waits for the answer.
    sim.SetAnswerDelayMs(100);
    host->Send("AT\r\n");
    EXPECT_EQ(host->ReadFor(20), "");  // nothing yet
    EXPECT_EQ(host->ReadUntil("OK\r\n"), "\r\nOK\r\n");
}

TEST_F(SimLine, InjectsUnsolicitedLinesAndRawBytes) {
    Quiet();
    // The line comes framed by CR LF on both sides, with no command involved.
    sim.Unsolicited("+CREG: 1");
    EXPECT_EQ(host->ReadUntil("+CREG: 1\r\n"), "\r\n+CREG: 1\r\n");
    // The length is given explicitly so that the embedded NUL is kept; the bytes must arrive
    // unchanged, framing included.
    std::string raw("\r\r\n\0junk\xff\r\n", 11);
    sim.InjectRaw(raw);
    EXPECT_EQ(host->ReadUntil("junk\xff\r\n"), raw);
    std::string longLine(1500, 'x');
    sim.InjectRaw("\r\n" + longLine + "\r\n");
    // The expected 1504 bytes are the 1500 x characters plus the two CR LF pairs.
    EXPECT_EQ(host->ReadUntil("x\r\n").size(), longLine.size() + 4);
    // The header line and the data line each end in CR LF, so the PDU arrives as its own line.
    sim.UnsolicitedWithData("+CMT: ,23", "0791AB");
    EXPECT_EQ(host->ReadUntil("AB\r\n"), "\r\n+CMT: ,23\r\n0791AB\r\n");
}

TEST_F(SimLine, WritesBytewiseOneAtATime) {
    Quiet();
    // The writer runs on its own thread so the test can read while the 8 bytes go out with 5 ms
    // gaps between them.
    std::thread writer([this] { sim.InjectBytewise("\r\nRING\r\n", 5); });
    std::string got;
    int reads = 0;
    // The loop reads the descriptor directly so it can count read() calls, and stops after 8 bytes
    // or after 1 s of silence.
    while (got.size() < 8) {
        struct pollfd p = {host->fd(), POLLIN, 0};
        if (poll(&p, 1, 1000) <= 0) break;
        char buf[64];
        ssize_t n = read(host->fd(), buf, sizeof buf);
        if (n <= 0) break;
        got.append(buf, static_cast<size_t>(n));
        ++reads;
    }
    // The join comes before the checks so that the writer has finished on every path out of the
    // loop.
    writer.join();
    EXPECT_EQ(got, "\r\nRING\r\n");
    EXPECT_GE(reads, 4);  // gaps of 5 ms let the reader see the bytes apart
}

TEST_F(SimLine, ReportsRaisedInsideACommandFollowItsFinalResult) {
    Quiet();
    sim.AddCommand("+XREP", [](Card& card, const Request&, Reply& reply) {
        card.Unsolicited("+CGREG: 1");
        reply.Info("+XREP: 0");
    });
    // Command waits for the report rather than for OK, because the report raised inside the
    // handler is sent after the command's final result.
    EXPECT_EQ(host->Command("AT+XREP", "+CGREG: 1\r\n"),
              "\r\n+XREP: 0\r\n\r\nOK\r\n\r\n+CGREG: 1\r\n");
}

TEST_F(SimLine, StallsWithoutEchoOrAnswerAndRecordsCommands) {
    sim.SetStalled(true);
    host->Send("AT\r\n");
    EXPECT_EQ(host->ReadFor(50), "");
    // Although nothing was answered, the command was still recorded and is found within 100 ms.
    EXPECT_TRUE(sim.WaitForCommand("AT", 100));
    sim.SetStalled(false);
    // Echo is on again because this test never called Quiet.
    EXPECT_EQ(host->Command("AT"), "AT\r\r\nOK\r\n");
}

TEST_F(SimLine, OverlongCommandLineIsRefused) {
    Quiet();
    host->Send("AT+X" + std::string(5000, '1') + "\r\n");
    // The refusal is a single ERROR, and the AT that follows shows that the card's input has
    // recovered.
    EXPECT_EQ(host->ReadUntil("ERROR\r\n"), "\r\nERROR\r\n");
    EXPECT_EQ(host->Command("AT"), "\r\nOK\r\n");
}

TEST_F(SimLine, QuotedTextTravelsInTheGsmAlphabet) {
    Quiet();
    sim.AddCommand("+XNAME=*", [](Card&, const Request& r, Reply& reply) {
        // The handler always appends the UTF-8 text Ä@€ in quotes after the args it received.
        reply.Info("+XNAME: " + r.args + ",\"\u00C4@\u20AC\"");
    });
    // Before AT+CSCS="GSM" characters without an ASCII form become '?'.
    EXPECT_EQ(host->Command("AT+XNAME=1"), "\r\n+XNAME: 1,\"?@?\"\r\n\r\nOK\r\n");
    EXPECT_EQ(host->Command("AT+CSCS=\"GSM\""), "\r\nOK\r\n");
    EXPECT_EQ(host->Command("AT+CSCS?"), "\r\n+CSCS: \"GSM\"\r\n\r\nOK\r\n");
    // The transcript size is noted first so that only the entry for the next command is checked.
    size_t mark = sim.TranscriptSize();
    // The s suffix keeps the NUL inside the literal; these bytes are the GSM forms that the
    // parsing tests give for Ä, @ and €.
    std::string sent = "AT+XNAME=\"\x5B\x00\x1B\x65\""s;
    std::string answer = host->Command(sent);
    EXPECT_EQ(answer, "\r\n+XNAME: \"\x5B\x00\x1B\x65\",\"\x5B\x00\x1B\x65\"\r\n\r\nOK\r\n"s);
    auto transcript = sim.Transcript();
    ASSERT_GT(transcript.size(), mark);
    // The transcript keeps the command decoded back to UTF-8, not the GSM bytes that were sent.
    EXPECT_EQ(transcript[mark].text, "AT+XNAME=\"\u00C4@\u20AC\"");
    // UCS2 is refused, so Command waits for the error's "4\r\n" instead of an OK.
    EXPECT_EQ(host->Command("AT+CSCS=\"UCS2\"", "4\r\n"), "\r\n+CME ERROR: 4\r\n");
}

TEST_F(SimLine, TranscriptKeepsCommandsInOrderWithTimes) {
    Quiet();
    // Clearing leaves only the two commands below, so their indices are 0 and 1.
    sim.ClearTranscript();
    host->Command("AT+CMEE?");
    host->Command("AT+CSCS?");
    auto t = sim.Transcript();
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[0].text, "AT+CMEE?");
    EXPECT_EQ(t[1].text, "AT+CSCS?");
    EXPECT_EQ(t[0].port, 0);
    EXPECT_LE(t[0].atMs, t[1].atMs);
    // With a third argument of 1, the search finds AT+CSCS? (entry 1) but not AT+CMEE? (entry 0).
    EXPECT_TRUE(sim.WaitForCommand("AT+CSCS?", 10, 1));
    EXPECT_FALSE(sim.WaitForCommand("AT+CMEE?", 10, 1));
    EXPECT_EQ(sim.CountCommands("AT+C*"), 2);
    // The 20 ms sleep makes WaitForCommand wait for a command that has not arrived yet.
    std::thread later([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        host->Send("AT+CSQ\r\n");
    });
    EXPECT_TRUE(sim.WaitForCommand("AT+CSQ", 2000));
    later.join();
    // The answer to AT+CSQ is read off so that it is not left unread on the port.
    host->ReadUntil("\r\n\r\n");
}

TEST_F(SimLine, PlugStartsAFreshSession) {
    Quiet();
    // The old port is closed before the card is plugged in again.
    host.reset();
    sim.Plug();  // unplugs, then plugs again
    host = std::make_unique<HostPort>(sim.Root() + "/dev/ttyHS0");
    ASSERT_TRUE(host->ok());
    EXPECT_EQ(host->Command("AT"), "AT\r\r\nOK\r\n");
    // Quiet had set cmee to 1, so finding 0 here shows the session state was reset.
    EXPECT_EQ(sim.Snapshot().session.cmee, 0);
}
