// SPDX-License-Identifier: GPL-2.0-or-later
// The port on a real pseudo-terminal with its real receiver thread.
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>

#include "kite/frame/clock.h"
#include "kite/frame/result.h"
#include "support/test_seam.h"
#include "transport_support.h"

namespace transport_test {
namespace {

// Turns the KtResult that Open throws into a return value so tests can compare it; a normal return
// yields KtSuccess. The int goes to Open unchanged: the tests pass 1 to have the serial settings
// applied and 0 to leave them alone.
KtResult OpenResult(TestModem& modem, const std::string& path, int configure) {
    try {
        modem.Open(path.c_str(), configure);
    } catch (KtResult code) {
        return code;
    }
    return KtSuccess;
}

// Does the same for Write, which takes the length by pointer. The pointer is to this function's
// own parameter, so the caller's length is never changed.
KtResult WriteResult(GSM::Port& port, const char* data, int length) {
    try {
        port.Write(data, &length, 0);
    } catch (KtResult code) {
        return code;
    }
    return KtSuccess;
}

TEST(Port, OpenAppliesTheSerialSettingsAndCloseRestoresThem) {
    PtyPair pty;
    // The slave's attributes are saved before Open so that, after Close, the input, local and
    // control flags can be compared with what the tty had.
    termios before{};
    ASSERT_EQ(tcgetattr(pty.Slave(), &before), 0);
    LogCapture log;
    TestModem modem;
    ASSERT_EQ(OpenResult(modem, pty.SlavePath(), 1), KtSuccess);
    EXPECT_TRUE(modem.IsRunning());

    termios now{};
    ASSERT_EQ(tcgetattr(pty.Slave(), &now), 0);
    // Raw mode: IGNPAR is the only input flag left, and output and local processing are off
    // entirely.
    EXPECT_EQ(now.c_iflag, static_cast<tcflag_t>(IGNPAR));
    EXPECT_EQ(now.c_oflag, 0u);
    EXPECT_EQ(now.c_lflag, 0u);
    EXPECT_EQ(now.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    // Only the flag bits under test are masked. The speed is checked separately through
    // cfgetispeed and cfgetospeed.
    EXPECT_EQ(now.c_cflag & (CREAD | CLOCAL | CRTSCTS),
              static_cast<tcflag_t>(CREAD | CLOCAL | CRTSCTS));
    EXPECT_EQ(cfgetispeed(&now), static_cast<speed_t>(B115200));
    EXPECT_EQ(cfgetospeed(&now), static_cast<speed_t>(B115200));
    // VMIN 1 with VTIME 0 makes each read on the slave block until at least one byte is there,
    // with no timer between bytes.
    EXPECT_EQ(now.c_cc[VMIN], 1);
    EXPECT_EQ(now.c_cc[VTIME], 0);

    // What the card sends reaches the engine.
    pty.Write("\r\nOK\r\n");
    // The receiver thread delivers the bytes on its own schedule, so the test polls until the
    // engine has queued the OK final result as its one answer.
    EXPECT_TRUE(WaitUntil([&] { return modem.Answers().Count() == 1; }));
    // The receiver logs each chunk it reads as hex bytes; the six bytes written above must appear
    // as a single row.
    EXPECT_EQ(log.Count("Port read: 0d 0a 4f 4b 0d 0a "), 1);

    modem.Close();
    EXPECT_FALSE(modem.IsRunning());
    EXPECT_FALSE(modem.IsOpen());
    ASSERT_EQ(tcgetattr(pty.Slave(), &now), 0);
    EXPECT_EQ(now.c_iflag, before.c_iflag);
    EXPECT_EQ(now.c_lflag, before.c_lflag);
    EXPECT_EQ(now.c_cflag, before.c_cflag);
    // Each of these lines must appear exactly once: the thread's start line with its id after 0x,
    // its " ended" line, and the open and close messages.
    EXPECT_EQ(log.Count("Kt: normal ReceiverThread 0x"), 1);
    EXPECT_EQ(log.Count("Kt: Port opened successfully"), 1);
    EXPECT_EQ(log.Count(" ended"), 1);
    EXPECT_EQ(log.Count("Kt: Port closed successfully"), 1);
}

TEST(Port, OpenWithoutConfigureLeavesTheSettingsAlone) {
    PtyPair pty;
    termios before{};
    ASSERT_EQ(tcgetattr(pty.Slave(), &before), 0);
    TestModem modem;
    // With configure 0, Open applies nothing, so the flags still match the snapshot.
    ASSERT_EQ(OpenResult(modem, pty.SlavePath(), 0), KtSuccess);
    termios now{};
    ASSERT_EQ(tcgetattr(pty.Slave(), &now), 0);
    EXPECT_EQ(now.c_lflag, before.c_lflag);
    EXPECT_EQ(now.c_cflag, before.c_cflag);
    // Changed behind the port's back: close must not put anything back.
    now.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    ASSERT_EQ(tcsetattr(pty.Slave(), TCSANOW, &now), 0);
    // Open applied nothing, so Close must leave the ECHO change, made directly on the slave, as it
    // is.
    modem.Close();
    termios after{};
    ASSERT_EQ(tcgetattr(pty.Slave(), &after), 0);
    EXPECT_EQ(after.c_lflag, now.c_lflag);
}

TEST(Port, OpeningAMissingDeviceFailsWithItsErrno) {
    LogCapture log;
    TestModem modem;
    // The path cannot exist, so open() fails with the fixed code compared here. The failure is
    // logged once with its rc, and neither a handle nor a receiver is left behind.
    EXPECT_EQ(OpenResult(modem, "/nonexistent/ttyHS9", 1), static_cast<KtResult>(0x80070002));
    EXPECT_EQ(log.Count("Kt: Port::Open: open() failed, rc=0x2"), 1);
    EXPECT_FALSE(modem.IsOpen());
    EXPECT_FALSE(modem.IsRunning());
}

TEST(Port, WritesAreRefusedWithoutHandleOrWhileGoingDown) {
    LogCapture log;
    TestModem modem;
    // Before any Open there is no handle, so Write is refused with KtErrorDeviceNotAvailable and
    // logs the reason.
    EXPECT_EQ(WriteResult(modem, "AT", 2), KtErrorDeviceNotAvailable);
    EXPECT_EQ(log.Count("Kt: Write request is ignored because there is no valid handle"), 1);

    PtyPair pty;
    ASSERT_EQ(OpenResult(modem, pty.SlavePath(), 1), KtSuccess);
    // A null buffer and a zero length are each rejected as invalid arguments. Each logs the buffer
    // error, which gives the count of 2.
    EXPECT_EQ(WriteResult(modem, nullptr, 2), KtErrorInvalidArgument);
    EXPECT_EQ(WriteResult(modem, "AT", 0), KtErrorInvalidArgument);
    EXPECT_EQ(log.Count("Kt: Port::Write(): buffer error"), 2);
    EXPECT_EQ(WriteResult(modem, "AT", 2), KtSuccess);
    // The written bytes leave through the slave and reach the master. Read stops as soon as it has
    // seen "AT", or after 1000 ms.
    EXPECT_EQ(pty.Read(1000, "AT"), "AT");

    // While the going-down mark is set, writes are refused even though the handle is valid.
    modem.SetGoingDown(1);
    EXPECT_EQ(WriteResult(modem, "AT", 2), KtErrorDeviceNotAvailable);
    EXPECT_EQ(log.Count("Kt: Write request is ignored because the device is going down"), 1);
    // The next open starts afresh.
    modem.Close();
    ASSERT_EQ(OpenResult(modem, pty.SlavePath(), 1), KtSuccess);
    EXPECT_EQ(WriteResult(modem, "AT", 2), KtSuccess);
}

// After the hand-off the receiver must stay quiet: no second hand-off, no
// second log line, however long the port stays open.
void ExpectOneHandOff(TestModem& modem, LogCapture& log) {
    // released counts OnDriverReleased calls. The receiver must raise it to 1 and then end its
    // thread.
    EXPECT_TRUE(WaitUntil([&] { return modem.released.load() == 1; }));
    EXPECT_TRUE(WaitUntil([&] { return !modem.IsRunning(); }));
    // The 300 ms pause gives a receiver that kept looping time to hand off a second time, which
    // the checks below would catch.
    KtSleep(300);
    EXPECT_EQ(modem.released.load(), 1);
    EXPECT_EQ(log.Count("Kt: Driver seems to be unavailable, releasing application port..."), 1);
    // The hand-off ends the receiver but keeps the handle open. Only the explicit Close releases
    // it and logs the close once.
    EXPECT_TRUE(modem.IsOpen());
    modem.Close();
    EXPECT_EQ(log.Count("Kt: Port closed successfully"), 1);
}

TEST(Port, EndOfFileIsHandedOffOnceAndEndsTheReceiver) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root: TIOCVHANGUP hangs up the pty";
    PtyPair pty;
    LogCapture log;
    TestModem modem;
    ASSERT_EQ(OpenResult(modem, pty.SlavePath(), 1), KtSuccess);
    // After the hang-up, the receiver's blocked read returns 0. That is end of file rather than a
    // read error, so no "read() failed" line may appear.
    pty.HangUp();
    ExpectOneHandOff(modem, log);
    EXPECT_EQ(log.Count("read() failed"), 0);
}

TEST(Port, AVanishedTtyIsHandedOffLikeEndOfFile) {
    PtyPair pty;
    LogCapture log;
    TestModem modem;
    ASSERT_EQ(OpenResult(modem, pty.SlavePath(), 1), KtSuccess);
    // Closing the master makes the receiver's read on the slave fail. That failure is logged once
    // with its rc and then handed off as end of file is.
    pty.CloseMaster();
    ExpectOneHandOff(modem, log);
    EXPECT_EQ(log.Count("Kt: Port::Loop(): read() failed with 0x5"), 1);
}

// A receiver stuck in the engine never sees its stop request.
class StuckModem : public TestModem {
  public:
    // Blocks forever inside the delivery of the first byte, so the receiver's loop never gets back
    // to check its stop request. stuck tells the test the thread has got this far.
    void OnRxChar(char) override {
        stuck = true;
        for (;;) KtSleep(1000);
    }
    std::atomic<bool> stuck{false};
};

// The full 10-second grace period is the thread tests' business; here it is
// shortened to 10 polls of 50 ms.
TEST(Port, AReceiverThatIgnoresItsStopIsCancelledAfterTheGracePeriod) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer cannot follow the unwinding of a cancelled thread";
#endif
    // The 400 ms lower bound checked below sits under the 500 ms these 10 polls take, which leaves
    // room for timing slack.
    ChangeTestTimings([](KtLibraryTimings& t) { t.threadStopPolls = 10; });
    PtyPair pty;
    LogCapture log;
    StuckModem modem;
    ASSERT_EQ(OpenResult(modem, pty.SlavePath(), 1), KtSuccess);
    pty.Write("x");
    // Writing one byte and waiting for stuck ensures that Close meets a receiver that really is
    // inside OnRxChar.
    ASSERT_TRUE(WaitUntil([&] { return modem.stuck.load(); }));
    const auto start = std::chrono::steady_clock::now();
    modem.Close();
    const auto took = std::chrono::steady_clock::now() - start;
    // The poll count goes back to 200 before any expectation is checked, so later tests run with
    // that count.
    ChangeTestTimings([](KtLibraryTimings& t) { t.threadStopPolls = 200; });
    EXPECT_GE(took, std::chrono::milliseconds(400));
    // Close gives up waiting, logs the timeout once and cancels the thread. The port still ends
    // neither running nor open.
    EXPECT_EQ(log.Count("Kt: Thread termination timed out for thread 0x"), 1);
    EXPECT_FALSE(modem.IsRunning());
    EXPECT_FALSE(modem.IsOpen());
}

}  // namespace
}  // namespace transport_test
