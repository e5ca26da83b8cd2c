// SPDX-License-Identifier: GPL-2.0-or-later
// PIN and PUK entry, PIN change and the PIN lock against the simulated SIM:
// the counters, the SIM state, the argument checks, and that no secret
// reaches the log.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "kite/device/device.h"
#include "kite/device/device_types.h"
#include "kite/kite.h"
#include "operations/setup_card.h"
#include "support/library_fixture.h"
#include "support/log_capture.h"

namespace {

// Secrets unlike any other number the log may show.
const char kPin[] = "73915";
const char kPuk[] = "48261937";
const char kNewPin[] = "6150284";
const char kOtherPin[] = "80642";

// Each test starts from a card whose PIN is kPin and whose PUK is kPuk. The helpers read the
// counters and the PIN state only through the library's public calls, as an application would.
class PinEntry : public LibraryWithCard {
  protected:
    void SetUp() override {
        // The base set-up runs first, and only then is the simulated SIM given the known secrets.
        // No test plugs the card in before this, so the card's set-up always meets these values.
        LibraryWithCard::SetUp();
        sim.Edit([](cardsim::CardState& s) {
            s.sim.pin = kPin;
            s.sim.puk = kPuk;
        });
    }

    // Reads both retry counters in one call, the PIN's first and the PUK's second. The -1 starting
    // values make an output the library never wrote show up as a mismatch. Because this helper
    // returns void, the ASSERT here ends only the helper and not the calling test.
    void ExpectCounters(int pin, int puk) {
        int first = -1;
        int second = -1;
        ASSERT_EQ(KtGetPinRetryCounters(&first, &second), 0);
        EXPECT_EQ(first, pin);
        EXPECT_EQ(second, puk);
    }

    // This helper is EXPECT-based because an ASSERT cannot appear in a function that returns a
    // value. It returns -1 if the library left the output unwritten.
    static int PinStateNow() {
        int state = -1;
        EXPECT_EQ(KtGetPinState(&state), 0);
        return state;
    }

    // This is the library's device object, through which the tests set and read the SIM state and
    // the post-PIN flag directly.
    GSM::Device& device = GSM::TheDevice();
};

// The digits as the port's hexadecimal log would show them ("37 33 ...").
std::string AsHex(const std::string& text) {
    // Each character becomes two lowercase hex digits and a space, and the space after the last
    // pair is then dropped. For example, "12" becomes "31 32 " and then "31 32".
    std::string hex;
    char byte[4];
    for (char c : text) {
        // "%02x " writes three characters plus the terminator, which fills byte[4] exactly. The
        // cast keeps a byte above 0x7f from being sign-extended into more than two digits.
        std::snprintf(byte, sizeof byte, "%02x ", static_cast<unsigned char>(c));
        hex += byte;
    }
    hex.pop_back();
    return hex;
}

}  // namespace

// Three wrong PINs take the PIN counter from 3 down to 0 while the PUK counter stays at 10. A
// wrong PUK then costs one PUK try, and the right PUK restores both counters and stores the new
// PIN on the card.
TEST_F(PinEntry, WrongPinsLeadToThePukAndThePukSetsANewPin) {
    ASSERT_TRUE(PlugAndInitialize());
    ExpectCounters(3, 10);
    // `left` is the PIN counter expected after each failed entry: 2, then 1, then 0.
    for (int left = 2; left >= 0; --left) {
        EXPECT_EQ(KtEnterPin(kOtherPin), KtCmeError(16));
        ExpectCounters(left, 10);
    }
    EXPECT_EQ(PinStateNow(), GSM::SimPuk);
    EXPECT_EQ(KtEnterPuk("11112222", kNewPin), KtCmeError(16));
    ExpectCounters(0, 9);
    // The pattern matches any AT+CNMI command. A count of zero shows that the post-PIN operation
    // has not run while the SIM is still locked.
    EXPECT_EQ(sim.CountCommands("AT+CNMI=*"), 0);

    ASSERT_EQ(KtEnterPuk(kPuk, kNewPin), 0);
    EXPECT_EQ(PinStateNow(), GSM::PinReady);
    ExpectCounters(3, 10);
    EXPECT_EQ(sim.Snapshot().sim.pin, kNewPin);
    // The post-PIN operation runs exactly once, and only after the unlock.
    EXPECT_EQ(sim.CountCommands("AT+CNMI=2,1,0,1;+CMGF=0"), 1);
}

TEST_F(PinEntry, RightPinClearsTheSimStateWrongPinChangesNothing) {
    ASSERT_TRUE(PlugAndInitialize());
    // The state is set by hand, so pending notifications are flushed and cleared next. That way
    // only notifications caused by the PIN entry are counted below.
    device.SetSimState(1, 1);  // as after a set-up that found the SIM ready
    ASSERT_TRUE(DeliverPendingNotifications());
    notifications.Clear();

    EXPECT_EQ(KtEnterPin(kOtherPin), KtCmeError(16));
    // A failed entry must leave both the SIM state and the post-PIN flag untouched.
    EXPECT_EQ(device.GetSimState(), 1);
    EXPECT_EQ(device.postPinDone.load(), 0);

    ASSERT_EQ(KtEnterPin(kPin), 0);
    EXPECT_EQ(device.GetSimState(), 0);
    // Reports of the card may be notified meanwhile; wait for the SIM's own.
    const auto simStateNotified = [this] {
        const std::vector<int> events = notifications.EventNumbers();
        return std::count(events.begin(), events.end(), EventSimState) > 0;
    };
    // The notification is delivered asynchronously, so the test polls for up to one second instead
    // of checking at once.
    ASSERT_TRUE(WaitUntil(simStateNotified, std::chrono::milliseconds(1000)));
    // A second notification would have been posted by now: let it arrive.
    ASSERT_TRUE(DeliverPendingNotifications());
    const std::vector<int> events = notifications.EventNumbers();
    // Exactly one SIM-state event is expected, so a duplicate notification would fail here.
    EXPECT_EQ(std::count(events.begin(), events.end(), EventSimState), 1);
    EXPECT_EQ(device.postPinDone.load(), 1);
}

TEST_F(PinEntry, ChangeAndLockSendTheSecretsOnlyMaskedToTheLog) {
    ASSERT_TRUE(PlugAndInitialize());
    ASSERT_EQ(KtEnterPin(kPin), 0);
    LogCapture log;
    ASSERT_EQ(KtChangePin(kPin, "2468"), 0);
    // Every quoted argument is masked one X per character, so "SC", the five-digit old PIN and the
    // four-digit new PIN keep their lengths. Unquoted values stay readable.
    EXPECT_TRUE(log.Contains("Kt: Modem write: [AT+CPWD=\"XX\",\"XXXXX\",\"XXXX\"]"));
    EXPECT_EQ(sim.Snapshot().sim.pin, "2468");
    // The PIN is changed back so that the lock calls below can use kPin.
    ASSERT_EQ(KtChangePin("2468", kPin), 0);

    int locked = -1;
    // The transcript is cleared so that the comparison below lists only the lock and query
    // commands.
    sim.ClearTranscript();
    ASSERT_EQ(KtSetPinLock(0, kPin), 0);
    ASSERT_EQ(KtGetPinLockState(&locked), 0);
    EXPECT_EQ(locked, 0);
    ASSERT_EQ(KtSetPinLock(7, kPin), 0);  // any non-zero value locks
    ASSERT_EQ(KtGetPinLockState(&locked), 0);
    EXPECT_EQ(locked, 1);
    // Each KtGetPinLockState sends the query form with mode 2. The value 7 reaches the card as 1.
    // The simulator's transcript holds the real PIN, while the log shows only the masked form.
    EXPECT_EQ(CommandsBesidesPolls(sim),
              std::vector<std::string>({"AT+CLCK=\"SC\",0,\"73915\"", "AT+CLCK=\"SC\",2",
                                        "AT+CLCK=\"SC\",1,\"73915\"", "AT+CLCK=\"SC\",2"}));
    EXPECT_TRUE(log.Contains("Kt: Modem write: [AT+CLCK=\"XX\",1,\"XXXXX\"]"));
    EXPECT_EQ(KtSetPinLock(1, kOtherPin), KtCmeError(16));
}

TEST_F(PinEntry, NoSecretAppearsInAnyLogLine) {
    LogCapture log;
    ASSERT_TRUE(PlugAndInitialize());
    EXPECT_EQ(KtEnterPin(kOtherPin), KtCmeError(16));
    ASSERT_EQ(KtEnterPin(kPin), 0);
    ASSERT_EQ(KtChangePin(kPin, kNewPin), 0);
    ASSERT_EQ(KtSetPinLock(0, kNewPin), 0);
    ASSERT_EQ(KtSetPinLock(1, kNewPin), 0);
    // Emptying the PIN counter, as three wrong entries would, makes the PUK entry below meet a
    // blocked PIN.
    sim.Edit([](cardsim::CardState& s) { s.sim.pinAttempts = 0; });
    ASSERT_EQ(KtEnterPuk(kPuk, kPin), 0);

    const std::vector<std::string> lines = log.Lines();
    ASSERT_FALSE(lines.empty());
    int masked = 0;
    for (const std::string& line : lines) {
        // The line's own time stamp is no secret.
        const std::string message = line.substr(line.find(": ") + 2);
        for (const char* secret : {kPin, kPuk, kNewPin, kOtherPin}) {
            EXPECT_EQ(message.find(secret), std::string::npos) << line;
            // The hex form covers the port's byte-level log as well as the modem's text log.
            EXPECT_EQ(message.find(AsHex(secret)), std::string::npos) << line;
        }
        // Three masked CPIN writes are expected: the wrong PIN, the right PIN and the PUK entry.
        if (message.find("Modem write: [AT+CPIN=\"X") != std::string::npos) ++masked;
    }
    EXPECT_EQ(masked, 3) << "each entry is logged, masked";
    EXPECT_TRUE(
        log.Contains("Kt: Port write: <Binary logging of sensitive information is "
                     "disabled>"));
}

TEST_F(PinEntry, UnusableSecretsAreRefusedBeforeAnythingIsSent) {
    ASSERT_TRUE(PlugAndInitialize());
    // Each is put between quotes in a command line: only digits may go there.
    const char* const badPins[] = {
        nullptr,  "",       "123",  "123456789",         "12\"4",
        "1234\r", "1234\n", "12a4", "1234\";+CFUN=0;\"", " 1234",
    };
    // Every bad value must be refused without a single byte reaching the card, which the unchanged
    // transcript size proves.
    const size_t before = sim.TranscriptSize();
    for (const char* bad : badPins) {
        // The null pointer gets its own label because building a trace string from nullptr is not
        // allowed.
        SCOPED_TRACE(bad == nullptr ? "null" : bad);
        EXPECT_EQ(KtEnterPin(bad), KtErrorInvalidArgument);
        EXPECT_EQ(KtEnterPuk(kPuk, bad), KtErrorInvalidArgument);
        EXPECT_EQ(KtChangePin(bad, kPin), KtErrorInvalidArgument);
        EXPECT_EQ(KtChangePin(kPin, bad), KtErrorInvalidArgument);
        EXPECT_EQ(KtSetPinLock(1, bad), KtErrorInvalidArgument);
    }
    // Seven digits, nine digits and a letter are all refused, so only an eight-digit PUK passes.
    for (const char* badPuk : {"1234567", "123456789", "1234567a"}) {
        EXPECT_EQ(KtEnterPuk(badPuk, kPin), KtErrorInvalidArgument) << badPuk;
    }
    EXPECT_EQ(KtEnterPuk(nullptr, kPin), KtErrorInvalidArgument);
    EXPECT_EQ(KtGetPinLockState(nullptr), KtErrorInvalidArgument);
    int value = 0;
    EXPECT_EQ(KtGetPinRetryCounters(&value, nullptr), KtErrorInvalidArgument);
    EXPECT_EQ(KtGetPinRetryCounters(nullptr, &value), KtErrorInvalidArgument);
    EXPECT_EQ(sim.TranscriptSize(), before);
    // The shortest and longest PINs pass the checks and reach the card.
    EXPECT_EQ(KtEnterPin("1234"), KtCmeError(16));
    EXPECT_EQ(KtEnterPin("12345678"), KtCmeError(16));
}

// Before the card is plugged in, the call reports no device. Once the card is found but not set
// up, it reports not ready, even for a null PIN.
TEST_F(PinEntry, NeedsAnInitializedDevice) {
    EXPECT_EQ(KtEnterPin(kPin), KtErrorDeviceNotAvailable);
    ASSERT_TRUE(PlugAndWaitFound());
    EXPECT_EQ(KtEnterPin(kPin), KtErrorDeviceNotReady);
    EXPECT_EQ(KtEnterPin(nullptr), KtErrorDeviceNotReady) << "the guard comes first";
}
