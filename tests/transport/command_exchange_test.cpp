// SPDX-License-Identifier: GPL-2.0-or-later
// Commands through a real pseudo-terminal: what reaches the card, what the
// logs show, and whole exchanges against a peer that answers.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "kite/frame/result.h"
#include "transport_support.h"

namespace transport_test {
namespace {

using Lines = std::vector<std::string>;

class CommandExchange : public ::testing::Test {
  protected:
    void SetUp() override { modem_.Open(pty_.SlavePath().c_str(), 1); }
    void TearDown() override { modem_.Close(); }

    KtResult SendResult(int mode) {
        try {
            modem_.Send(mode);
        } catch (KtResult code) {
            return code;
        }
        return KtSuccess;
    }
    void WaitForQueued(int count) {
        ASSERT_TRUE(WaitUntil([&] { return modem_.Answers().Count() >= count; }));
    }

    PtyPair pty_;
    TestModem modem_;
};

TEST_F(CommandExchange, NormalModeAppendsCrLfExpectsEchoAndLogs) {
    LogCapture log;
    modem_.AppendText("AT+CSQ");
    ASSERT_EQ(SendResult(GSM::SendModeNormal), KtSuccess);
    EXPECT_EQ(pty_.Read(1000, "\n"), "AT+CSQ\r\n");
    EXPECT_EQ(log.Count("Kt: Modem write: [AT+CSQ\r\n]"), 1);
    EXPECT_EQ(log.Count("Kt: Port write: 41 54 2b 43 53 51 0d 0a "), 1);

    pty_.Write("AT+CSQ\r\r\n+CSQ: 17,99\r\n\r\nOK\r\n");
    int rssi = -1, ber = -1;
    modem_.Expect("+CSQ: ");
    modem_.ReadInt(rssi);
    modem_.ExpectChar(',');
    modem_.ReadInt(ber);
    modem_.SkipLine();
    modem_.End();
    EXPECT_EQ(rssi, 17);
    EXPECT_EQ(ber, 99);
    EXPECT_EQ(modem_.Answers().Count(), 0);
}

TEST_F(CommandExchange, SensitiveModeKeepsTheBytesOutOfTheLog) {
    LogCapture log;
    modem_.AppendText("AT+CPIN=\"1234\"");
    ASSERT_EQ(SendResult(GSM::SendModeSensitive), KtSuccess);
    EXPECT_EQ(pty_.Read(1000, "\n"), "AT+CPIN=\"1234\"\r\n");
    // The PIN with its quote: a line's time stamp may read 1234 too.
    EXPECT_EQ(log.Count("1234\""), 0);
    EXPECT_EQ(log.Count("31 32 33 34"), 0);
    EXPECT_EQ(log.Count("Kt: Modem write:"), 0);
    EXPECT_EQ(log.Count("Kt: Port write: <Binary logging of sensitive information is disabled>"),
              1);
    // The echo is still expected, and it too stays out of the answer.
    pty_.Write("AT+CPIN=\"1234\"\r\r\n\r\nOK\r\n");
    WaitForQueued(1);
    EXPECT_EQ(modem_.Queued(), Lines({"final:0"}));
}

TEST_F(CommandExchange, RawModeSendsTheBytesAsBuiltWithoutEcho) {
    LogCapture log;
    modem_.AppendText("0011\x1a");
    ASSERT_EQ(SendResult(GSM::SendModeRaw), KtSuccess);
    EXPECT_EQ(pty_.Read(300), "0011\x1a");
    EXPECT_EQ(log.Count("Kt: Modem write: [0011\x1a]"), 1);
    pty_.Write("0011\r\r\n");
    WaitForQueued(1);
    EXPECT_EQ(modem_.Queued(), Lines({"info:0011\r"}));
}

TEST_F(CommandExchange, ALongCommandIsCutTo1023Bytes) {
    modem_.AppendText(std::string(2000, 'A').c_str());
    ASSERT_EQ(SendResult(GSM::SendModeNormal), KtSuccess);
    EXPECT_EQ(pty_.Read(500), std::string(1023, 'A'));
}

TEST_F(CommandExchange, QuotedTextGoesOutInTheGsmAlphabet) {
    // Inside quotes "[" would need ESC 0x3C and "@" is 0x00, codes the card
    // acts on, so they are left out like "`", which has no GSM form; "}" is
    // ESC 0x29, "%" stays 0x25. Outside quotes all pass unchanged.
    modem_.AppendText("AT+X=\"a[b`c@}%\"[`@");
    ASSERT_EQ(SendResult(GSM::SendModeRaw), KtSuccess);
    static const char kExpected[] = "AT+X=\"abc%\"[`@";
    EXPECT_EQ(pty_.Read(300), std::string(kExpected, sizeof kExpected - 1));
}

TEST_F(CommandExchange, AFailedWriteStillEmptiesTheCommand) {
    modem_.SetGoingDown(1);
    modem_.AppendText("AT");
    EXPECT_EQ(SendResult(GSM::SendModeNormal), KtErrorDeviceNotAvailable);
    EXPECT_STREQ(modem_.Command().CStr(), "");
}

std::string Card(const std::string& command) {
    if (command == "AT+CGMI") return "AT+CGMI\r\r\nMaker\r\nModel X\r\n\r\nOK\r\n";
    if (command == "AT+FAIL") return "AT+FAIL\r\r\n+CME ERROR: 10\r\n";
    if (command == "ATE0") return "ATE0\r\r\n\r\nOK\r\n";
    return "";  // a card that never answers
}

TEST_F(CommandExchange, RawCommandCollectsTheInformationLines) {
    AnsweringPeer card(pty_, Card);
    char answer[64];
    std::memset(answer, 'x', sizeof answer);
    EXPECT_EQ(modem_.SendRawCommand("AT+CGMI", 2000, answer, sizeof answer), KtSuccess);
    EXPECT_STREQ(answer, "Maker\r\nModel X\r\n");

    // Cut to the buffer, always terminated.
    char small[8];
    EXPECT_EQ(modem_.SendRawCommand("AT+CGMI", 2000, small, sizeof small), KtSuccess);
    EXPECT_STREQ(small, "Maker\r\n");
    EXPECT_EQ(modem_.SendRawCommand("AT+CGMI", 2000, small, 1), KtErrorInvalidArgument);

    EXPECT_EQ(modem_.SendRawCommand("ATE0", 2000, nullptr, 0), KtSuccess);
    EXPECT_EQ(modem_.SendRawCommand("AT+FAIL", 2000, answer, sizeof answer),
              static_cast<KtResult>(0x8401000A));
    EXPECT_EQ(card.Commands(), Lines({"AT+CGMI", "AT+CGMI", "ATE0", "AT+FAIL"}));
}

TEST_F(CommandExchange, RawCommandWithoutBudgetTimesOutAtOnce) {
    AnsweringPeer card(pty_, Card);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(modem_.SendRawCommand("AT+SILENT", 0, nullptr, 0), KtErrorAnswerTimeout);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

// A card that chatters without ever ending the command must not hold the
// command past its budget.
TEST_F(CommandExchange, EndlessChatterDoesNotOutlastTheBudget) {
    std::atomic<bool> stop{false};
    std::thread chatter([&] {
        while (!stop) {
            pty_.Write("junk line\r\n");
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
        }
    });
    const auto start = std::chrono::steady_clock::now();
    char answer[256];
    EXPECT_EQ(modem_.SendRawCommand("AT", 400, answer, sizeof answer), KtErrorAnswerTimeout);
    const auto took = std::chrono::steady_clock::now() - start;
    stop = true;
    chatter.join();
    EXPECT_GE(took, std::chrono::milliseconds(350));
    EXPECT_LT(took, std::chrono::seconds(5));
}

}  // namespace
}  // namespace transport_test
