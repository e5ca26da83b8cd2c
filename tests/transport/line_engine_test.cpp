// SPDX-License-Identifier: GPL-2.0-or-later
// The line engine fed bytes directly, as the receiver thread feeds it.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "kite/frame/result.h"
#include "transport_support.h"

namespace transport_test {
namespace {

using Lines = std::vector<std::string>;
using Handled = std::vector<std::pair<int, std::string>>;

std::string Final(KtResult code) {
    return "final:" + std::to_string(code);
}

TEST(LineEngine, EmptyLineThenOkGivesOneFinalResult) {
    TestModem modem;
    modem.Feed("\r\nOK\r\n");
    EXPECT_EQ(modem.Queued(), Lines({Final(0)}));
}

struct ClassifyRow {
    const char* line;
    const char* expected;  // "final:<code>" or "info:<text>"
};

class Classification : public ::testing::TestWithParam<ClassifyRow> {};

TEST_P(Classification, SortsTheLine) {
    TestModem modem;
    modem.Feed(std::string("\r\n") + GetParam().line + "\r\n");
    EXPECT_EQ(modem.Queued(), Lines({GetParam().expected}));
}

const std::string kCme10 = Final(static_cast<KtResult>(0x8401000A));
const std::string kCms500 = Final(KtCmsError(500));
const std::string kUnknown = Final(KtErrorUnknownDeviceError);
const std::string kAtError = Final(KtErrorAtError);

INSTANTIATE_TEST_SUITE_P(
    FinalResultTable, Classification,
    ::testing::Values(ClassifyRow{"OK", "final:0"}, ClassifyRow{"ERROR", kAtError.c_str()},
                      ClassifyRow{"+CME ERROR: 10", kCme10.c_str()},
                      // Blanks before the number are skipped.
                      ClassifyRow{"+CME ERROR:   10", kCme10.c_str()},
                      ClassifyRow{"+CMS ERROR: 500", kCms500.c_str()},
                      // A word where the number belongs: the card failed somehow.
                      ClassifyRow{"+CME ERROR: SIM busy", kUnknown.c_str()},
                      ClassifyRow{"+CME ERROR: ", kUnknown.c_str()},
                      // No result code has room for such a number.
                      ClassifyRow{"+CME ERROR: 4294967306", kUnknown.c_str()},
                      // Anything after the number: not a final result.
                      ClassifyRow{"+CME ERROR: 10 x", "info:+CME ERROR: 10 x"},
                      ClassifyRow{"OK ", "info:OK "}, ClassifyRow{"ok", "info:ok"},
                      ClassifyRow{"ERROR:", "info:ERROR:"},
                      ClassifyRow{"+CSQ: 20,99", "info:+CSQ: 20,99"}));

TEST(LineEngine, UnsolicitedLinesGoToTheHandlerNotTheQueue) {
    TestModem modem;
    modem.Feed("\r\nRING\r\n\r\n+CREG: 1\r\n\r\n+CSQ: 3,4\r\n");
    EXPECT_EQ(modem.Handled(),
              Handled({{TestModem::kRing, "RING"}, {TestModem::kCreg, "+CREG: 1"}}));
    EXPECT_EQ(modem.Queued(), Lines({"info:+CSQ: 3,4"}));
}

TEST(LineEngine, AFailingHandlerIsLoggedAndTheNextLineStillProcessed) {
    LogCapture log;
    TestModem modem;
    modem.Feed("\r\n_OSIGQ: x\r\n\r\nRING\r\n");
    EXPECT_EQ(log.Count("Kt: An exception 0x84000004 occured during processing the previous "
                        "unsolicited response (type 4)"),
              1);
    EXPECT_EQ(modem.Handled().back(), std::make_pair(int(TestModem::kRing), std::string("RING")));
}

TEST(LineEngine, AHandlerOutOfMemoryIsLoggedAndTheNextLineStillProcessed) {
    LogCapture log;
    TestModem modem;
    modem.Feed("\r\n_OSYSI: 1\r\n\r\nRING\r\n");
    EXPECT_EQ(log.Count("Kt: An exception 0x8007000e occured during processing the previous "
                        "unsolicited response (type 5)"),
              1);
    EXPECT_EQ(modem.Handled().back(), std::make_pair(int(TestModem::kRing), std::string("RING")));
}

TEST(LineEngine, TwoLineIndicationReachesTheHandlerOnceJoined) {
    const char* const kStreams[] = {
        "\r\n+CMT: ,23\r\n0791FFFF\r\n",
        // An empty line between header and data is skipped.
        "\r\n+CMT: ,23\r\n\r\n0791FFFF\r\n",
    };
    for (const char* stream : kStreams) {
        TestModem modem;
        modem.Feed(stream);
        EXPECT_EQ(modem.Handled(), Handled({{TestModem::kCmt, "+CMT: ,23;0791FFFF"}})) << stream;
        EXPECT_EQ(modem.Answers().Count(), 0) << stream;
    }
}

TEST(LineEngine, PromptAfterAnEmptyLineIsALineOfItsOwn) {
    TestModem modem;
    modem.Feed("\r\n> ");
    EXPECT_EQ(modem.Queued(), Lines({"info:> "}));
    // After a non-empty line the same bytes are only the start of a line.
    modem.Feed("\r\nOK\r\n> ");
    EXPECT_EQ(modem.Queued(), Lines({Final(0)}));
}

TEST(LineEngine, CrWithoutLfStaysInTheLine) {
    TestModem modem;
    modem.Feed("AT+CSQ\r\r\nA\rB\r\n");
    EXPECT_EQ(modem.Queued(), Lines({"info:AT+CSQ\r", "info:A\rB"}));
}

TEST(LineEngine, QuoteModeKeepsLineEndsInsideQuotes) {
    const std::string answer = "\r\n+COPS: (2,\"Op\r\nOne\",\"O1\",\"26201\",2)\r\n\r\nOK\r\n";
    TestModem modem;
    modem.SetQuoteMode(1);
    modem.Feed(answer);
    EXPECT_EQ(modem.Queued(),
              Lines({"info:+COPS: (2,\"Op\r\nOne\",\"O1\",\"26201\",2)", Final(0)}));
    modem.SetQuoteMode(0);
    modem.Feed(answer);
    EXPECT_EQ(modem.Queued(),
              Lines({"info:+COPS: (2,\"Op", "info:One\",\"O1\",\"26201\",2)", Final(0)}));
}

TEST(LineEngine, QuotedTextIsConvertedFromTheGsmAlphabet) {
    TestModem modem;
    // Inside quotes: 0x00 is "@", ESC 0x3C is "[", 0x60 has no host form
    // here; outside quotes bytes pass unchanged.
    static const char kBytes[] =
        "\r\n+X: \"a\0b\x1b<\x60"
        "c\",\x1b<\r\n";
    modem.Feed(std::string(kBytes, sizeof kBytes - 1));
    EXPECT_EQ(modem.Queued(), Lines({"info:+X: \"a@b[c\",\x1b<"}));
}

TEST(LineEngine, LineLengthIsBoundedAt1023Characters) {
    LogCapture log;
    TestModem modem;
    modem.Feed("\r\n" + std::string(1023, 'A') + "\r\n");
    EXPECT_EQ(modem.Queued(), Lines({"info:" + std::string(1023, 'A')}));
    EXPECT_EQ(log.Count("too long line"), 0);

    // Byte 1025 finds 1024 characters waiting: they are dropped with one
    // warning and the byte starts a new line.
    modem.Feed(std::string(1024, 'A') + "B\r\n");
    EXPECT_EQ(modem.Queued(), Lines({"info:B"}));
    EXPECT_EQ(log.Count("Kt: Modem::OnRxChar(): too long line (>=1024) received, skipping it"), 1);
}

TEST(LineEngine, FlushWithResetDropsThePartialLine) {
    TestModem modem;
    modem.Feed("\r\n+CSQ: 1");
    modem.Flush(1);
    modem.Feed("2,3\r\n");
    EXPECT_EQ(modem.Queued(), Lines({"info:2,3"}));
}

// Send registers the echo even while the engine is closing, which keeps
// these tests away from any port.
void RegisterEcho(TestModem& modem, const char* command) {
    modem.SetClosing(1);
    modem.AppendText(command);
    modem.Send(GSM::SendModeNormal);
    modem.SetClosing(0);
}

TEST(LineEngine, EchoIsDiscardedOnceInAnyLetterCase) {
    LogCapture log;
    TestModem modem;
    RegisterEcho(modem, "AT+CSQ");
    modem.Feed("at+Csq\r\r\nat+Csq\r\r\n");
    EXPECT_EQ(modem.Queued(), Lines({"info:at+Csq\r"}));
    EXPECT_EQ(log.Count("Kt: Echo line was detected, discarding it"), 1);
}

TEST(LineEngine, EchoIsForgottenAfterTheFirstAnswerLine) {
    TestModem modem;
    RegisterEcho(modem, "AT+CSQ");
    modem.Feed("\r\n+CSQ: 1,2\r\nAT+CSQ\r\r\n");
    EXPECT_EQ(modem.Queued(), Lines({"info:+CSQ: 1,2", "info:AT+CSQ\r"}));
}

TEST(LineEngine, UnsolicitedLinesDoNotUseUpTheEcho) {
    TestModem modem;
    RegisterEcho(modem, "ATI");
    modem.Feed("\r\nRING\r\nATI\r\r\n");
    EXPECT_EQ(modem.Answers().Count(), 0);
}

// Waits until the engine has been handed count bytes in all.
bool WaitForReceived(const TestModem& modem, size_t count) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (modem.received.load() < count) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    return true;
}

// One byte stream with every kind of line, written to a real port in two
// pieces: the second is written only once the receiver has read the first,
// so each read ends at the split. Whatever the split, the engine must see
// the same lines.
TEST(LineEngine, SplittingTheStreamAnywhereChangesNothing) {
    const std::string stream =
        "AT+CMGS=5\r\r\n\r\n> 0011\x1a\r\n+CMGS: 7\r\n\r\nRING\r\n\r\n+CDS: 6\r\n\r\n"
        "0791AB\r\n+X: \"a\rb\"\r\n\r\n+CME ERROR: 10\r\n" +
        std::string(1030, 'Z') + "\r\n\r\nOK\r\n";
    TestModem whole;
    RegisterEcho(whole, "AT+CMGS=5");
    whole.Feed(stream);
    const Lines expectedQueue = whole.Queued();
    const Handled expectedHandled = whole.Handled();
    ASSERT_EQ(expectedHandled.size(), 2u);
    ASSERT_EQ(expectedQueue.size(), 7u);

    PtyPair pty;
    TestModem modem;
    modem.Open(pty.SlavePath().c_str(), 1);
    for (size_t split = 0; split <= stream.size(); ++split) {
        RegisterEcho(modem, "AT+CMGS=5");
        const size_t before = modem.received.load();
        const size_t handledBefore = modem.Handled().size();
        pty.Write(stream.substr(0, split));
        ASSERT_TRUE(WaitForReceived(modem, before + split)) << "split at " << split;
        pty.Write(stream.substr(split));
        ASSERT_TRUE(WaitForReceived(modem, before + stream.size())) << "split at " << split;
        ASSERT_EQ(modem.Queued(), expectedQueue) << "split at " << split;
        const Handled handled = modem.Handled();
        ASSERT_EQ(Handled(handled.begin() + handledBefore, handled.end()), expectedHandled)
            << "split at " << split;
    }
    modem.Close();
}

}  // namespace
}  // namespace transport_test
