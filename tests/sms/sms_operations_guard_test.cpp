// SPDX-License-Identifier: GPL-2.0-or-later
// What every message function refuses before it talks to the card (guard,
// then arguments) and how the card's final results come back.
#include <gtest/gtest.h>

#include <functional>

#include "kite/device/device.h"
#include "sms_operations_card.h"

namespace {

using sms_test::Outgoing;

// Globals give the lambdas storage that outlives each call without any capture.
SmsRecord gRecord;
char gBuffer[32];
int gTotal;
int gUsed;

// Wraps the list call into the signature of Call::valid, keeping the result and freeing the list
// whatever the result.
KtResult ListAndFree() {
    SmsRecord* list = nullptr;
    int count = 0;
    const KtResult result = KtListSmsMessages(&list, &count);
    KtFreeMemory(list);
    return result;
}

struct Call {
    const char* name;
    std::function<KtResult()> valid;
    // Each of these must be refused with KtErrorInvalidArgument once the card is ready, and with
    // the guard's code before that.
    std::vector<std::function<KtResult()>> badArguments;
    const char* command;    // the pattern of the command it sends
    // Listing, reading, writing, sending and the two queries read an information line, so an
    // unknown one fails them; send-stored and delete read none.
    bool readsInformation;  // an unknown information line is an unexpected answer
};

std::vector<Call> Calls() {
    return {
        {"read",
         [] { return KtReadSmsMessage(1, &gRecord); },
         {[] { return KtReadSmsMessage(1, nullptr); }},
         "AT+CMGR=*",
         true},
        {"list",
         &ListAndFree,
         {[] {
              int n = 0;
              return KtListSmsMessages(nullptr, &n);
          },
          [] {
              SmsRecord* l = nullptr;
              return KtListSmsMessages(&l, nullptr);
          }},
         "AT+CMGL=4",
         true},
        {"write",
         [] { return KtWriteSmsMessage(&gRecord); },
         {[] { return KtWriteSmsMessage(nullptr); }},
         "AT+CMGW=*",
         true},
        {"send",
         [] { return KtSendSmsMessage(&gRecord); },
         {[] { return KtSendSmsMessage(nullptr); }},
         "AT+CMGS=*",
         true},
        {"send stored", [] { return KtSendStoredSmsMessage(1); }, {}, "AT+CMSS=*", false},
        {"delete", [] { return KtDeleteSmsMessage(1); }, {}, "AT+CMGD=*", false},
        {"storage state",
         [] { return KtGetSmsStorageState(&gTotal, &gUsed); },
         {[] { return KtGetSmsStorageState(nullptr, &gUsed); },
          [] { return KtGetSmsStorageState(&gTotal, nullptr); }},
         "AT+CPMS?",
         true},
        {"service centre",
         [] { return KtGetSmsServiceCenter(gBuffer, sizeof gBuffer); },
         {[] { return KtGetSmsServiceCenter(nullptr, sizeof gBuffer); },
          [] { return KtGetSmsServiceCenter(gBuffer, 1); },
          [] { return KtGetSmsServiceCenter(gBuffer, 0); }},
         "AT+CSCA?",
         true},
    };
}

class SmsGuard : public sms_test::SmsCard {
  protected:
    void SetUp() override {
        SmsCard::SetUp();
        gRecord = Outgoing("+4917", "x");
    }

    // Every call, with good and with bad arguments, gives code.
    void ExpectEveryCallGives(KtResult code) {
        for (const Call& call : Calls()) {
            SCOPED_TRACE(call.name);
            EXPECT_EQ(call.valid(), code);
            for (const auto& bad : call.badArguments) EXPECT_EQ(bad(), code);
        }
    }
};

TEST_F(SmsGuard, WithoutACardEveryCallIsRefusedBeforeItsArguments) {
    // With no card plugged in, even null arguments give KtErrorDeviceNotAvailable.
    ExpectEveryCallGives(KtErrorDeviceNotAvailable);
}

TEST_F(SmsGuard, AFoundCardThatIsNotSetUpIsNotReady) {
    ASSERT_TRUE(PlugAndWaitFound());
    sim.ClearTranscript();
    // A card that is found but not yet set up by KtInitDevice gives no call a chance to send a
    // message command.
    ExpectEveryCallGives(KtErrorDeviceNotReady);
    EXPECT_TRUE(MessageCommands().empty());
}

TEST_F(SmsGuard, ACardWhosePortIsTakenByTheDataCallIsBusy) {
    setup_test::UnlockedSim(sim);
    ASSERT_TRUE(PlugAndWaitFound());
    // The card's capabilities lack PwCapPortUsableWhileConnected, so a connected data call takes
    // its port.
    setup_test::UseCard({kPwDetectedCardType, kPwDetectedPlatform, 0, kPwDetectedRadioCapability,
                         kPwDetectedCardCapabilities & ~PwCapPortUsableWhileConnected});
    ASSERT_EQ(KtInitDevice(1, 0), 0);
    GSM::TheDevice().SetConnectionState(GSM::Connected);
    ExpectEveryCallGives(KtErrorPortBusy);
    // The connection state is reset so that later tests do not start connected.
    GSM::TheDevice().SetConnectionState(GSM::Disconnected);
}

TEST_F(SmsGuard, AnUninitializedLibraryRefusesFirst) {
    // Uninitializing comes before every other check, even the check for a device.
    KtUninitialize();
    ExpectEveryCallGives(KtErrorNotInitialized);
}

TEST_F(SmsGuard, BadArgumentsAreRefusedWithoutACommand) {
    ASSERT_NO_FATAL_FAILURE(Ready());
    for (const Call& call : Calls()) {
        SCOPED_TRACE(call.name);
        for (const auto& bad : call.badArguments) EXPECT_EQ(bad(), KtErrorInvalidArgument);
    }
    EXPECT_TRUE(MessageCommands().empty());
}

TEST_F(SmsGuard, TheCardsFinalResultsComeBackUnchangedAndOnce) {
    ASSERT_NO_FATAL_FAILURE(Ready());
    struct Row {
        const char* final;
        KtResult expected;
    };
    const Row rows[] = {
        {"ERROR", KtErrorAtError},
        {"+CME ERROR: 3", KtCmeError(3)},
        {"+CMS ERROR: 500", KtCmsError(500)},
        // Busy is not waited out: these functions do not retry.
        {"+CME ERROR: 769", KtErrorCardBusy},
    };
    for (const Call& call : Calls()) {
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(call.name) + ": " + row.final);
            // Each final result is scripted for one command only, so a retry would meet the
            // simulator's normal answer instead.
            sim.Script(call.command, {}, row.final, 1);
            const int before = sim.CountCommands(call.command);
            EXPECT_EQ(call.valid(), row.expected);
            // Exactly one more command proves that a busy card is not retried, even though +CME
            // ERROR: 769 maps to KtErrorCardBusy.
            EXPECT_EQ(sim.CountCommands(call.command), before + 1);
        }
        SCOPED_TRACE(std::string(call.name) + ": an unknown line");
        sim.Script(call.command, {"+XYZ: 1"}, "OK", 1);
        // Calls that read an information line reject the unknown "+XYZ: 1"; send-stored and delete
        // ignore it and succeed on the OK.
        EXPECT_EQ(call.valid(), call.readsInformation ? KtErrorUnexpectedAnswer : KtSuccess);
    }
}

}  // namespace
