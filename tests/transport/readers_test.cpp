// SPDX-License-Identifier: GPL-2.0-or-later
// The answer readers on a line, and the command layer's rules around them:
// the reader failure rule, budgets, End, the closing mark and the logs.
#include <gtest/gtest.h>

#include <thread>

#include "kite/frame/result.h"
#include "kite/transport/line.h"
#include "kite/transport/traffic_log.h"
#include "transport_support.h"

namespace transport_test {
namespace {

using GSM::IntTarget;
using GSM::Line;
using Lines = std::vector<std::string>;

// Runs one reader on a bare Line and returns the KtResult it throws, or KtSuccess if it returns.
// It takes a plain function pointer so that captureless lambdas can be listed in an array.
KtResult Raised(void (*body)(Line&), Line& line) {
    try {
        body(line);
    } catch (KtResult code) {
        return code;
    }
    return KtSuccess;
}

TEST(LineReaders, ReadFieldsAndMoveTheCursor) {
    // The cursor walks this line field by field. ReadInt skips the two spaces before 20, and
    // ReadQuoted keeps the trailing space inside "Op ".
    Line line("+CSQ:  20,99,\"Op \",\"\"x");
    line.Expect("+CSQ:");
    int rssi = -1;
    // Both a plain int and an IntTarget are accepted as the target, and both forms are exercised.
    line.ReadInt(rssi);
    EXPECT_EQ(rssi, 20);
    line.ExpectChar(',');
    int ber = -1;
    line.ReadInt(IntTarget(ber));
    EXPECT_EQ(ber, 99);
    // OptionalChar returns 0 and leaves the cursor when the next character differs. It returns 1
    // and consumes the character when it matches.
    EXPECT_EQ(line.OptionalChar(';'), 0);
    EXPECT_EQ(line.OptionalChar(','), 1);
    KtString name;
    line.ReadQuoted(name);
    EXPECT_STREQ(name.CStr(), "Op ");
    line.ExpectChar(',');
    KtString empty("x");
    // An empty quoted field replaces the earlier contents "x" with an empty string.
    line.ReadQuoted(empty);
    EXPECT_STREQ(empty.CStr(), "");
    KtString rest;
    line.ReadRest(rest);
    EXPECT_STREQ(rest.CStr(), "x");
    // After ReadRest has returned "x", the cursor stands at Length() - 1, on that character.
    EXPECT_EQ(line.Position(), line.Length() - 1);
}

TEST(LineReaders, QuotedFieldWithoutClosingQuoteRunsToTheEnd) {
    // The leading space is skipped. With no closing quote, ReadQuoted takes everything to the end
    // and puts the cursor on Length(), so a ReadRest that follows yields an empty string.
    Line line(" \"abc");
    KtString text;
    line.ReadQuoted(text);
    EXPECT_STREQ(text.CStr(), "abc");
    EXPECT_EQ(line.Position(), line.Length());
    line.ReadRest(text);
    EXPECT_STREQ(text.CStr(), "");
}

TEST(LineReaders, OptionalFieldsTakeTheirDefaultAndLeaveTheCursor) {
    Line line("a");
    int value = 5;
    // When no number stands at the cursor, the optional target receives its default 7 instead of
    // the read failing.
    line.ReadInt(IntTarget::Optional(value, 7));
    EXPECT_EQ(value, 7);
    KtString text("old");
    // A second argument of 1 makes the quoted field optional: on "a" the text is cleared to empty
    // and the cursor does not move.
    line.ReadQuoted(text, 1);
    EXPECT_STREQ(text.CStr(), "");
    EXPECT_EQ(line.Position(), 0);
    // An empty prefix matches and consumes nothing.
    line.Expect("");
    EXPECT_EQ(line.Position(), 0);
}

TEST(LineReaders, MissingMandatoryFieldsFail) {
    // Each body reads a mandatory field. Both a line holding only part of a prefix ("+CS") and an
    // empty line must make it throw KtErrorUnexpectedAnswer.
    void (*const kBodies[])(Line&) = {
        [](Line& l) { l.Expect("+CSQ"); },
        [](Line& l) {
            int v;
            l.ReadInt(v);
        },
        [](Line& l) { l.ExpectChar(','); },
        [](Line& l) {
            KtString s;
            l.ReadQuoted(s);
        },
    };
    for (auto body : kBodies) {
        Line line("+CS");
        EXPECT_EQ(Raised(body, line), KtErrorUnexpectedAnswer);
        Line empty("");
        EXPECT_EQ(Raised(body, empty), KtErrorUnexpectedAnswer);
    }
    // No int holds this number.
    Line huge("99999999999");
    // A number too big for int fails like a missing field instead of being clamped.
    EXPECT_EQ(Raised(
                  [](Line& l) {
                      int v;
                      l.ReadInt(v);
                  },
                  huge),
              KtErrorUnexpectedAnswer);
}

// Works like Raised but takes any callable, for lambdas that capture the modem.
KtResult Caught(const std::function<void()>& body) {
    try {
        body();
    } catch (KtResult code) {
        return code;
    }
    return KtSuccess;
}

TEST(ReaderFailureRule, AFailedReaderDiscardsTheAnswerThroughItsFinalResult) {
    TestModem modem;
    modem.Feed("\r\n+CSQ: x\r\nmore\r\n\r\nOK\r\nstray\r\n");
    // With a zero budget, a wait for a line that is not queued ends at once; the bytes fed above
    // are already queued.
    modem.SetTimeoutMs(0);
    modem.Expect("+CSQ: ");
    int value = 3;
    // The optional read meets "x", takes the default 9 without failing, and leaves all 4 queued
    // lines in place.
    modem.ReadInt(IntTarget::Optional(value, 9));
    EXPECT_EQ(value, 9);
    EXPECT_EQ(modem.Answers().Count(), 4);
    // The mandatory read on the same "x" fails, and the failure discards everything up to and
    // including the OK final result. Only "stray", which came after OK, remains.
    EXPECT_EQ(Caught([&] { modem.ReadInt(value); }), KtErrorUnexpectedAnswer);
    EXPECT_EQ(modem.Queued(), Lines({"info:stray"}));
}

TEST(ReaderFailureRule, AReaderThatMeetsOkFailsAndTakesTheOk) {
    TestModem modem;
    modem.Feed("\r\nOK\r\n");
    modem.SetTimeoutMs(0);
    KtString text;
    // Meeting the final OK where text is expected is a failure, and the OK is consumed along with
    // it.
    EXPECT_EQ(Caught([&] { modem.ReadRest(text); }), KtErrorUnexpectedAnswer);
    EXPECT_EQ(modem.Answers().Count(), 0);
}

TEST(ReaderFailureRule, OtherFailuresLeaveTheQueueAlone) {
    TestModem modem;
    modem.Feed("\r\n+CME ERROR: 10\r\n");
    modem.SetTimeoutMs(0);
    // A +CME ERROR final is not a reader failure: Expect raises the code built from it, and the
    // line stays in the queue.
    EXPECT_EQ(Caught([&] { modem.Expect("+CPIN: "); }), static_cast<KtResult>(0x8401000A));
    EXPECT_EQ(modem.Answers().Count(), 1);
    modem.Answers().Clear();
    LogCapture log;
    // With the queue emptied and no budget, the same Expect fails with a timeout instead and logs
    // it once.
    EXPECT_EQ(Caught([&] { modem.Expect("+CPIN: "); }), KtErrorAnswerTimeout);
    EXPECT_EQ(log.Count("Kt: Wait timeout for answer"), 1);
}

TEST(CommandEnd, EndConsumesThroughTheFinalResultAndRaisesAFailure) {
    TestModem modem;
    modem.SetTimeoutMs(0);
    modem.Feed("\r\na\r\nb\r\n+CME ERROR: 3\r\nnext\r\n");
    // End skips a and b, stops at +CME ERROR: 3 and raises KtCmeError(3). "next" is left in the
    // queue.
    EXPECT_EQ(Caught([&] { modem.End(); }), KtCmeError(3));
    modem.Feed("\r\nOK\r\n");
    // The queue now holds "next" and then OK. End skips "next", takes the OK and returns normally,
    // which empties the queue.
    EXPECT_EQ(Caught([&] { modem.End(); }), KtSuccess);
    EXPECT_EQ(modem.Queued(), Lines({}));
    modem.Feed("x\r\n\r\nOK\r\n");
    // HasFinal looks only at the front line: "x" is not final, but once SkipLine has dropped it
    // the OK is.
    EXPECT_EQ(modem.HasFinal(), 0);
    modem.SkipLine();
    EXPECT_EQ(modem.HasFinal(), 1);
}

TEST(CommandEnd, AnAbortedQueueEndsWaitsAtOnce) {
    TestModem modem;
    modem.SetTimeoutSeconds(30);
    // After Abort, every wait for a line fails at once with KtErrorDeviceNotAvailable, despite the
    // 30 s budget. End alone still returns normally.
    modem.Answers().Abort();
    EXPECT_EQ(Caught([&] { modem.SkipLine(); }), KtErrorDeviceNotAvailable);
    EXPECT_EQ(Caught([&] { modem.HasFinal(); }), KtErrorDeviceNotAvailable);
    EXPECT_EQ(Caught([&] { modem.End(); }), KtSuccess);
}

TEST(CommandEnd, AnAbortWakesACommandWaitingForItsAnswer) {
    TestModem modem;
    modem.SetTimeoutSeconds(30);
    // Abort comes from another thread 50 ms into the wait. HasFinal must wake and fail instead of
    // sitting out its 30 s.
    std::thread device([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        modem.Answers().Abort();
    });
    EXPECT_EQ(Caught([&] { modem.HasFinal(); }), KtErrorDeviceNotAvailable);
    device.join();
}

TEST(ClosingMark, SendsAndReadersDoNothingWhileClosing) {
    TestModem modem;
    // While the closing mark is set, Send clears the command without raising, and readers return
    // without touching their target.
    modem.SetClosing(1);
    modem.AppendText("AT");
    EXPECT_EQ(Caught([&] { modem.Send(GSM::SendModeNormal); }), KtSuccess);
    EXPECT_STREQ(modem.Command().CStr(), "");
    modem.SetTimeoutSeconds(30);
    int value = 4;
    modem.ReadInt(value);
    EXPECT_EQ(value, 4);
    EXPECT_EQ(modem.OptionalChar(','), 0);
}

TEST(Budget, TheCommandBudgetDefaultsToTenSecondsAndIsSetPerCommand) {
    TestModem modem;  // not open: every write fails, after the budget is set
    modem.SetTimeoutSeconds(3);
    modem.AppendText("AT");
    EXPECT_EQ(Caught([&] { modem.Send(GSM::SendModeNormal); }), KtErrorDeviceNotAvailable);
    // The budget set before Send stays in the queue as 3000 ms even though the write failed, and
    // the command is cleared anyway.
    EXPECT_EQ(modem.Answers().Budget(), 3000);
    EXPECT_STREQ(modem.Command().CStr(), "");
    modem.AppendText("AT");
    EXPECT_EQ(Caught([&] { modem.Send(GSM::SendModeNormal); }), KtErrorDeviceNotAvailable);
    // Nothing set a budget for this command, so it falls back to 10000 ms.
    EXPECT_EQ(modem.Answers().Budget(), 10000);
}

TEST(Budget, WaitsShareOneBudget) {
    TestModem modem;
    modem.SetTimeoutMs(2000);
    std::thread receiver([&] {
        // OK arrives about 200 ms into a 2000 ms budget. The wait deducts the time it took, so at
        // most about 1800 ms remain; 1810 allows for rounding.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        modem.Feed("\r\nOK\r\n");
    });
    modem.WaitForLine();
    receiver.join();
    EXPECT_LE(modem.Answers().Budget(), 1810);
    EXPECT_GT(modem.Answers().Budget(), 0);
}

TEST(Budget, ACommandWithoutAnswerFailsWhenItsBudgetIsSpent) {
    TestModem modem;
    modem.SetTimeoutMs(150);
    const auto start = std::chrono::steady_clock::now();
    // No line ever arrives, so End waits out the whole 150 ms and fails with a timeout; the 140 ms
    // bound allows for timer granularity.
    EXPECT_EQ(Caught([&] { modem.End(); }), KtErrorAnswerTimeout);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(140));
}

TEST(SendModes, UnknownModesSendNothingAndKeepTheCommand) {
    TestModem modem;
    modem.AppendText("AT+CSQ");
    // 2 is not a known send mode: Send returns normally, writes nothing and keeps the command
    // text.
    EXPECT_EQ(Caught([&] { modem.Send(2); }), KtSuccess);
    EXPECT_STREQ(modem.Command().CStr(), "AT+CSQ");
}

TEST(TrafficLog, MaskedCommandHidesQuotedText) {
    LogCapture log;
    // Each quoted part becomes X's of the same length, so the four-character PIN turns into XXXX
    // and the two-character value into XX; everything outside the quotes is kept.
    KtLogMaskedCommand("AT+CPIN=\"1234\",\"56\"\r\n");
    EXPECT_EQ(log.Count("Kt: Modem write: [AT+CPIN=\"XXXX\",\"XX\"\r\n]"), 1);
}

TEST(TrafficLog, HexLogWritesRowsOf64Bytes) {
    LogCapture log;
    // 130 bytes make two full rows of 64 and a last row of 2, whose final byte is ff.
    std::string bytes(130, '\x0a');
    bytes[129] = '\xff';
    KtLogHex(bytes.data(), static_cast<int>(bytes.size()), "Port read: ");
    std::vector<std::string> rows;
    for (const std::string& line : log.Lines()) {
        if (line.find("Port read: ") != std::string::npos) rows.push_back(line);
    }
    ASSERT_EQ(rows.size(), 3u);
    std::string full;
    for (int i = 0; i < 64; ++i) full += "0a ";
    EXPECT_NE(rows[0].find("Port read: " + full), std::string::npos);
    EXPECT_EQ(rows[1].substr(rows[1].find("Port read: ")), "Port read: " + full);
    EXPECT_EQ(rows[2].substr(rows[2].find("Port read: ")), "Port read: 0a ff ");
    // A zero length, a null buffer and an oversized length each log nothing, so the count stays at
    // the 3 rows above.
    KtLogHex(bytes.data(), 0, "Port read: ");
    KtLogHex(nullptr, 3, "Port read: ");
    KtLogHex(bytes.data(), 65536, "Port read: ");
    EXPECT_EQ(log.Count("Port read: "), 3);
}

}  // namespace
}  // namespace transport_test
