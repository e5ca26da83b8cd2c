// SPDX-License-Identifier: GPL-2.0-or-later
// The identity strings, the extended error report and "AT_OSPDS" against
// the simulated card.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "kite/kite.h"
#include "network_card_fixture.h"
#include "support/log_capture.h"

namespace {

// The registered-card fixture, unchanged, named for these tests.
class IdentityOperations : public RegisteredCard {};

}  // namespace

TEST_F(IdentityOperations, ImeiAndSerialNumberShareTheCgsnAnswer) {
    // Edit runs before BringUp, so the card answers with these values from the start.
    sim.Edit([](cardsim::CardState& s) {
        s.identity.imei = "351234567890123";
        s.identity.serial = "S4N0R1";
    });
    ASSERT_TRUE(BringUp());
    char text[32];
    // In the "+CGSN" answer the IMEI is the text before the comma and the serial number the text
    // after it, as the whole-line IMEI on platform 3 shows.
    ASSERT_EQ(KtGetImei(text, sizeof text), 0);
    EXPECT_STREQ(text, "351234567890123");
    ASSERT_EQ(KtGetSerialNumber(text, sizeof text), 0);
    EXPECT_STREQ(text, "S4N0R1");
    // A buffer of 5 receives the first four characters.
    std::memset(text, 'x', sizeof text);
    // The size counts the terminator: 5 bytes hold four characters and the NUL. The 'x' fill first
    // makes a missing terminator visible.
    ASSERT_EQ(KtGetImei(text, 5), 0);
    EXPECT_STREQ(text, "3512");
}

TEST_F(IdentityOperations, CgsnAnswerWithoutCommaGivesEmptyTexts) {
    // Without the comma, neither value can be found. Both calls still succeed, overwrite the stale
    // text with the empty string and log one line each.
    sim.Edit([](cardsim::CardState& s) { s.identity.cgsnCommaForm = false; });
    ASSERT_TRUE(BringUp());
    LogCapture log;
    char text[32] = "stale";
    ASSERT_EQ(KtGetImei(text, sizeof text), 0);
    EXPECT_STREQ(text, "");
    EXPECT_TRUE(log.Contains("Kt: No IMEI found in the answer"));
    ASSERT_EQ(KtGetSerialNumber(text, sizeof text), 0);
    EXPECT_STREQ(text, "");
    EXPECT_TRUE(log.Contains("Kt: No serial number found in the answer"));
}

TEST_F(IdentityOperations, PlatformThreeAsksForTheSerialNumberApart) {
    ASSERT_TRUE(BringUp());
    // On platform 3 the serial number comes from its own "AT_OGSN" command, sent once here.
    ChangeCard([](PwCardInfo& r) { r.platform = 3; });
    char text[40];
    ASSERT_EQ(KtGetSerialNumber(text, sizeof text), 0);
    EXPECT_STREQ(text, "S4N0R1");
    EXPECT_EQ(sim.CountCommands("AT_OGSN"), 1);
    // The IMEI is the whole "+CGSN" line there.
    ASSERT_EQ(KtGetImei(text, sizeof text), 0);
    EXPECT_STREQ(text, "351234567890123,S4N0R1");
}

TEST_F(IdentityOperations, BufferChecks) {
    ASSERT_TRUE(BringUp());
    char text[8];
    Mark();
    // Null buffers and buffers of 0 or 1 byte are refused before any command is sent. The model
    // name is the only exception and accepts 1 byte.
    EXPECT_EQ(KtGetSerialNumber(nullptr, 8), KtErrorInvalidArgument);
    EXPECT_EQ(KtGetImei(text, 1), KtErrorInvalidArgument);
    EXPECT_EQ(KtGetOwnNumber(text, 0), KtErrorInvalidArgument);
    EXPECT_EQ(KtGetHardwareVersion(text, 1), KtErrorInvalidArgument);
    EXPECT_EQ(KtGetFirmwareVersion(nullptr, 8), KtErrorInvalidArgument);
    EXPECT_EQ(KtGetExtendedErrorReport(text, 1), KtErrorInvalidArgument);
    EXPECT_EQ(KtGetModelName(text, 0), KtErrorInvalidArgument);
    EXPECT_EQ(KtGetModelName(nullptr, 8), KtErrorInvalidArgument);
    // (The Communicator's own polls may run meanwhile; none of them is one
    // of these.)
    EXPECT_EQ(SentSinceMark("AT+C*"), 0);
    // None of the refused calls reached the card.
    EXPECT_EQ(SentSinceMark("AT_OGSN"), 0);
    EXPECT_EQ(SentSinceMark("AT_OBLS"), 0);
    EXPECT_EQ(SentSinceMark("AT_OHWV"), 0);
    // The model name alone accepts a buffer of one byte: the empty text.
    text[0] = 'x';
    // One byte holds just the terminator, so the model name comes back as the empty text.
    ASSERT_EQ(KtGetModelName(text, 1), 0);
    EXPECT_STREQ(text, "");
}

TEST_F(IdentityOperations, VersionsAndModel) {
    ASSERT_TRUE(BringUp());
    char text[64];
    ASSERT_EQ(KtGetFirmwareVersion(text, sizeof text), 0);
    // The firmware version keeps its whole text, date and time included.
    EXPECT_STREQ(text, "2.8.0Hd (Date: Jan 10 2008, Time: 10:02:52)");
    ASSERT_EQ(KtGetModelName(text, sizeof text), 0);
    EXPECT_STREQ(text, "WL-HSDPA Card");
    ASSERT_EQ(KtGetHardwareVersion(text, sizeof text), 0);
    EXPECT_STREQ(text, "2.1");
    // A card without a hardware version answers "ERROR": the empty text.
    sim.Edit([](cardsim::CardState& s) { s.identity.hardwareVersion = ""; });
    ASSERT_EQ(KtGetHardwareVersion(text, sizeof text), 0);
    EXPECT_STREQ(text, "");
    // Other failures are returned.
    sim.Script("AT_OHWV", {}, "+CME ERROR: 100", 1);
    EXPECT_EQ(KtGetHardwareVersion(text, sizeof text), KtCmeError(100));
    sim.Script("AT_OHWV", {"2.1"}, "OK", 1);
    // An answer that is only a bare "2.1" line is not read as a hardware version.
    EXPECT_EQ(KtGetHardwareVersion(text, sizeof text), KtErrorUnexpectedAnswer);
}

TEST_F(IdentityOperations, OwnNumber) {
    ASSERT_TRUE(BringUp());
    char text[64];
    ASSERT_EQ(KtGetOwnNumber(text, sizeof text), 0);
    // The text after the "+CNUM:" prefix is returned as it stands, including the leading blank and
    // the quotes.
    EXPECT_STREQ(text, " \"Own number\",\"+491701234567\",145");
    // Only the first line counts.
    sim.Script("AT+CNUM", {"+CNUM: \"Voice\",\"+4911\",145", "+CNUM: \"Fax\",\"+4922\",145"}, "OK",
               1);
    ASSERT_EQ(KtGetOwnNumber(text, sizeof text), 0);
    EXPECT_STREQ(text, " \"Voice\",\"+4911\",145");
    // With no "+CNUM" line at all, the call succeeds with the empty text.
    sim.Script("AT+CNUM", {}, "OK", 1);
    ASSERT_EQ(KtGetOwnNumber(text, sizeof text), 0);
    EXPECT_STREQ(text, "");
    // A SIM that is not ready in every respect has no number to give.
    sim.Edit([](cardsim::CardState& s) { s.sim.obls = "1,0,1"; });
    Mark();
    EXPECT_EQ(KtGetOwnNumber(text, sizeof text), KtErrorNoOwnNumber);
    EXPECT_EQ(SentSinceMark("AT+CNUM"), 0);
    // The SIM state is asked for first, and its failure is returned as it is.
    sim.Script("AT_OBLS", {}, "+CME ERROR: 10", 1);
    EXPECT_EQ(KtGetOwnNumber(text, sizeof text), KtCmeError(10));
}

TEST_F(IdentityOperations, ExtendedErrorReportAndOspds) {
    ASSERT_TRUE(BringUp());
    char text[64];
    // The report is the card's text.
    ASSERT_EQ(KtGetExtendedErrorReport(text, sizeof text), 0);
    EXPECT_STREQ(text, "No cause information available");
    sim.Edit([](cardsim::CardState& s) { s.identity.lastError = ""; });
    ASSERT_EQ(KtGetExtendedErrorReport(text, sizeof text), 0);
    EXPECT_STREQ(text, "");
    // A reply in a form the report reader does not accept gives KtErrorUnexpectedAnswer.
    sim.Script("AT+CEER", {"Cause: 16"}, "OK", 1);
    EXPECT_EQ(KtGetExtendedErrorReport(text, sizeof text), KtErrorUnexpectedAnswer);

    // The command needs only a final OK, and a plain ERROR gives KtErrorAtError.
    ASSERT_EQ(KtExecuteOspds(), 0);
    EXPECT_EQ(sim.CountCommands("AT_OSPDS"), 1);
    sim.Script("AT_OSPDS", {}, "ERROR", 1);
    EXPECT_EQ(KtExecuteOspds(), KtErrorAtError);
}
