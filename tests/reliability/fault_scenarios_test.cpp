// SPDX-License-Identifier: GPL-2.0-or-later
// Faults of the card and its driver against the library: the card pulled at
// every step of the set-up, during a scan, while connecting and while
// connected; a card that goes silent in the middle of an answer; answers
// that trickle in a byte at a time; a flood of unsolicited reports during a
// scan; a card that stays busy past the give-up; garbage between answers; an
// inconsistent driver; the library stopped while a command waits. Each must
// end in the right result code, with the device in the right state in time
// and no thread or descriptor left behind.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <future>
#include <string>
#include <vector>

#include "connection/connection_fixture.h"
#include "kite/device/device_types.h"
#include "kite/frame/api_call.h"
#include "kite/frame/result.h"
#include "kite/kite.h"
#include "reliability/resource_watch.h"
#include "support/test_seam.h"

namespace {

using std::chrono::milliseconds;

// How long the library may take to notice a pulled card and let go of it.
constexpr int kReleaseBudgetMs = 3000;

class Faults : public ConnectionFixture {
  protected:
    void SetUp() override {
        ConnectionFixture::SetUp();
        baseline = ResourceCounts::Now();
    }

    // Runs call on its own thread, as an application thread would.
    template <typename Call>
    static std::future<KtResult> Start(Call call) {
        return std::async(std::launch::async, call);
    }

    // The result of a call that must end within budgetMs.
    static KtResult ResultWithin(std::future<KtResult>& result, int budgetMs) {
        if (result.wait_for(milliseconds(budgetMs)) != std::future_status::ready) {
            ADD_FAILURE() << "the call did not end within " << budgetMs << " ms";
            result.wait();
        }
        return result.get();
    }

    // The card pulled: the device lets go within its budget and nothing the
    // card had (its port, its receiver thread) stays behind.
    void ExpectReleased(const char* when) {
        EXPECT_TRUE(WaitForDeviceState(GSM::NotFound, milliseconds(kReleaseBudgetMs))) << when;
        EXPECT_TRUE(WaitForCountsBack(baseline, kReleaseBudgetMs))
            << when << ": before " << baseline.Describe() << ", after "
            << ResourceCounts::Now().Describe() << "\n"
            << OpenDescriptors();
    }

    // Sends a command with its own time budget; the answer lines in text.
    static KtResult Ask(const char* command, int budgetMs, std::string* text = nullptr) {
        char answer[512] = {};
        const KtResult result = KtSendAtCommand(command, budgetMs, answer, sizeof answer);
        if (text != nullptr) *text = answer;
        return result;
    }

    ResourceCounts baseline;
};

// Failures a pulled card may end a call with: the port went away under it,
// or the device was already gone when the call looked.
// A write to a port the driver hung up fails with EIO.
bool IsCardGone(KtResult code) {
    return code == KtErrorDeviceNotAvailable || code == KtErrorDeviceNotReady ||
           code == KtResultFromErrno(EIO);
}

}  // namespace

TEST_F(Faults, CardPulledAtEachStepOfTheSetUp) {
    const std::vector<std::string> steps = {
        "AT",
        "ATE0",
        "AT+CMEE=1",
        "AT+CGMR",
        "AT+CSCS=*",
        "AT_OPSYS=?",
        "AT_OSSYS=1",
        "AT_OSQI=1",
        "AT_OGACT=1",
        "AT+CLIP=1",
        "AT+CREG=1;+CREG?",
        "AT+CGREG=1;+CGREG?",
        "AT+CIMI",
        "AT_OWANCALL=1,0,0",
        "AT+CPIN?",
        "AT+CNMI=*",
    };
    int reached = 0;
    for (const std::string& step : steps) {
        SCOPED_TRACE(step);
        sim.ClearScripts();
        sim.ClearTranscript();
        // The card takes the command and never answers it.
        sim.Script(step, {}, "", 1);
        ASSERT_TRUE(PlugAndWaitFound());
        auto result = Start([] { return KtInitDevice(1, 0); });
        if (!sim.WaitForCommand(step, 3000)) {
            ADD_FAILURE() << "the set-up never sent " << step;
            sim.Unplug();
            ResultWithin(result, 15000);
            continue;
        }
        ++reached;
        sim.Unplug({cardsim::UnplugOrder::HangUpFirst, 0});
        const KtResult code = ResultWithin(result, kReleaseBudgetMs);
        EXPECT_TRUE(IsCardGone(code)) << std::hex << code;
        ExpectReleased(step.c_str());
    }
    EXPECT_EQ(reached, static_cast<int>(steps.size()));
}

TEST_F(Faults, CardPulledDuringANetworkScan) {
    ASSERT_TRUE(PlugInitialized());
    sim.Script("AT+COPS=?", {}, "", 1);
    OperatorRecord* list = reinterpret_cast<OperatorRecord*>(1);
    unsigned count = 99;
    auto result = Start([&] { return KtScanNetworks(&list, &count); });
    ASSERT_TRUE(sim.WaitForCommand("AT+COPS=?"));
    sim.Unplug({cardsim::UnplugOrder::FilesFirst, 20});
    EXPECT_TRUE(IsCardGone(ResultWithin(result, kReleaseBudgetMs)));
    if (list != reinterpret_cast<OperatorRecord*>(1)) KtFreeMemory(list);
    ExpectReleased("scan");
}

TEST_F(Faults, CardPulledWhileConnecting) {
    sim.Edit([](cardsim::CardState& s) { s.wan.connectPolls = 1000; });
    ASSERT_TRUE(PlugInitialized());
    ASSERT_EQ(KtConnect("internet", nullptr, nullptr), 0);
    ASSERT_TRUE(sim.WaitForCommand("AT_OWANCALL?"));
    EXPECT_EQ(ConnectionState(), GSM::Connecting);
    sim.Unplug();
    ExpectReleased("connecting");
    EXPECT_TRUE(WaitForConnectionState(GSM::Disconnected, kReleaseBudgetMs));
    EXPECT_EQ(ReadHostFile("etc/resolv.conf"), kOriginalResolvConf);
}

TEST_F(Faults, CardPulledWhileConnected) {
    ASSERT_TRUE(PlugInitialized());
    ASSERT_EQ(KtConnect("internet", nullptr, nullptr), 0);
    ASSERT_TRUE(WaitForConnectionState(GSM::Connected));
    ASSERT_NE(ReadHostFile("etc/resolv.conf"), kOriginalResolvConf);
    // Hung up first, the files still there: detection sees the card again
    // for a moment and opens a port whose driver has already let go.
    sim.Unplug({cardsim::UnplugOrder::HangUpFirst, 50});
    ExpectReleased("connected");
    EXPECT_TRUE(WaitForConnectionState(GSM::Disconnected, kReleaseBudgetMs));
    // The host is put back as it was: the interface down, the name servers restored.
    EXPECT_TRUE(WaitUntil([&] { return ReadHostFile("etc/resolv.conf") == kOriginalResolvConf; },
                          milliseconds(kReleaseBudgetMs)));
    EXPECT_EQ(HostLog().back(), "ifconfig vyn0 0.0.0.0 down");
    EXPECT_EQ(KtDisconnect() < 0, true);
}

TEST_F(Faults, CardSilentInTheMiddleOfAnAnswer) {
    ASSERT_TRUE(PlugInitialized());
    sim.Script("AT+CGMR", {}, "", 1);
    // The budget leaves the half line time to arrive before the timeout on a
    // loaded machine: the fault is a card that stops mid-line, not one that
    // answers after the library gave up.
    auto result = Start([] { return Ask("AT+CGMR", 1500); });
    ASSERT_TRUE(sim.WaitForCommand("AT+CGMR"));
    sim.InjectRaw("\r\n+CGMR: 1.2.");  // half a line, then nothing
    EXPECT_EQ(ResultWithin(result, 5000), KtErrorAnswerTimeout);
    // The card comes back: the next command gets its own answer, not the
    // remains of the old one.
    std::string text;
    ASSERT_EQ(Ask("AT+CSQ", 2000, &text), 0);
    EXPECT_NE(text.find("+CSQ: "), std::string::npos) << text;
    EXPECT_EQ(text.find("1.2."), std::string::npos) << text;
    int device = -1;
    EXPECT_EQ(KtGetDeviceState(&device), 0);
    EXPECT_EQ(device, GSM::Initialized);
}

TEST_F(Faults, AnswersWrittenOneByteAtATime) {
    ASSERT_TRUE(PlugInitialized());
    for (int round = 0; round < 3; ++round) {
        sim.Script("AT+CSQ", {}, "", 1);
        const size_t sent = sim.TranscriptSize();
        auto result = Start([] {
            std::string text;
            const KtResult code = Ask("AT+CSQ", 5000, &text);
            return code == 0 && text.find("+CSQ: 17,99") == std::string::npos ? KtErrorFail : code;
        });
        ASSERT_TRUE(sim.WaitForCommand("AT+CSQ", 2000, sent));
        sim.InjectBytewise("\r\n+CSQ: 17,99\r\n\r\nOK\r\n", 1);
        EXPECT_EQ(ResultWithin(result, 5000), 0) << "round " << round;
        sim.ClearTranscript();
    }
}

TEST_F(Faults, TenThousandUnsolicitedLinesDuringAScan) {
    ASSERT_TRUE(PlugInitialized());
    sim.Script("AT+COPS=?", {}, "", 1);
    OperatorRecord* list = nullptr;
    unsigned count = 0;
    auto result = Start([&] { return KtScanNetworks(&list, &count); });
    ASSERT_TRUE(sim.WaitForCommand("AT+COPS=?"));
    std::string flood;
    for (int i = 0; i < 10000; ++i) {
        flood += "\r\n_OSIGQ: " + std::to_string(i % 31) + ",99\r\n";
        if (i % 100 == 0) flood += "\r\n+CREG: 1\r\n";
    }
    sim.InjectRaw(flood);
    sim.InjectRaw(
        "\r\n+COPS: (2,\"Wayfarer One\",\"W1\",\"26201\",2),,(0,1,2),(0,1,2)\r\n\r\nOK\r\n");
    ASSERT_EQ(ResultWithin(result, 20000), 0);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(count, 1u);
    KtFreeMemory(list);
    // The last report counts.
    int rssi = -1, ber = -1;
    EXPECT_TRUE(WaitUntil([&] { return KtGetSignalQuality(&rssi, &ber) == 0 && rssi == 9999 % 31; },
                          milliseconds(5000)))
        << rssi;
}

TEST_F(Faults, CardBusyLongerThanTheGiveUp) {
    ASSERT_TRUE(PlugInitialized());
    // Scaled down here; CardBusyForTheRealTwentySeconds runs the real timing.
    ChangeTestTimings([](KtLibraryTimings& t) {
        t.busyRetryLimitMs = 400;
        t.busyRetryPauseMs = 20;
    });
    sim.SetBusy(100000);
    char name[64];
    int technology = 0;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(KtGetOperatorName(name, sizeof name, &technology), KtErrorBusyTimeout);
    EXPECT_LT(std::chrono::steady_clock::now() - start, milliseconds(3000));
    sim.SetBusy(0);
    EXPECT_EQ(KtGetOperatorName(name, sizeof name, &technology), 0);
    int device = -1;
    EXPECT_EQ(KtGetDeviceState(&device), 0);
    EXPECT_EQ(device, GSM::Initialized);
}

// The real timing, once: an attempt every second, given up after 20 s.
TEST_F(Faults, CardBusyForTheRealTwentySeconds) {
    ASSERT_TRUE(PlugInitialized());
    ASSERT_EQ(CurrentTestTimings().busyRetryLimitMs, 20000u);
    ASSERT_EQ(CurrentTestTimings().busyRetryPauseMs, 1000u);
    sim.SetBusy(100000);
    sim.ClearTranscript();
    char name[64];
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(KtGetOperatorName(name, sizeof name, nullptr), KtErrorBusyTimeout);
    const auto spent = std::chrono::steady_clock::now() - start;
    EXPECT_GE(spent, milliseconds(20000));
    EXPECT_LT(spent, milliseconds(22000));
    // One attempt at once, then one a second until the 20 s are over: 21,
    // or 20 when the attempts themselves took more than 1/20 s each. Each
    // pause is the promised second: not shorter (the card is not pestered)
    // and not much longer (1.6 s leaves room for a loaded machine, and
    // fails a retry that waits two seconds).
    std::vector<int64_t> attempts;
    for (const cardsim::TranscriptEntry& entry : sim.Transcript()) {
        if (entry.text == "AT+COPS=3,0;+COPS?") attempts.push_back(entry.atMs);
    }
    EXPECT_GE(attempts.size(), 20u);
    EXPECT_LE(attempts.size(), 21u);
    for (size_t i = 1; i < attempts.size(); ++i) {
        const int64_t gap = attempts[i] - attempts[i - 1];
        EXPECT_GE(gap, 999) << "pause before attempt " << i + 1;
        EXPECT_LE(gap, 1600) << "pause before attempt " << i + 1;
    }
    sim.SetBusy(0);
    EXPECT_EQ(KtGetOperatorName(name, sizeof name, nullptr), 0);
}

// The driver letting go while the card answers busy ends the retry at once,
// not after the 20 s.
TEST_F(Faults, DeviceGoingDownEndsTheBusyRetryAtOnce) {
    ASSERT_TRUE(PlugInitialized());
    sim.SetBusy(100000);
    sim.ClearTranscript();
    std::future<KtResult> result = Start([] {
        char name[64];
        return KtGetOperatorName(name, sizeof name, nullptr);
    });
    ASSERT_TRUE(WaitUntil([&] { return sim.CountCommands("AT+COPS=3,0;+COPS?") >= 2; },
                          milliseconds(5000)));
    sim.Unplug({cardsim::UnplugOrder::HangUpFirst, 0});
    const KtResult code = ResultWithin(result, 1000 + kReleaseBudgetMs);
    EXPECT_TRUE(code == KtErrorBusyTimeout || code == KtErrorDeviceNotAvailable)
        << std::hex << code;
    EXPECT_LE(sim.CountCommands("AT+COPS=3,0;+COPS?"), 3);
    ExpectReleased("busy retry");
}

TEST_F(Faults, GarbageAndNulBytesBetweenAnswers) {
    ASSERT_TRUE(PlugInitialized());
    const std::string garbage[] = {
        std::string("\0\0\0", 3),
        "garbage without an end",
        std::string("\r\r\n\x01\xff\xfe\0OK\0\r\n", 12),
        std::string(3000, 'x') + "\r\n",
        "\r\n> \r\n",
    };
    for (const std::string& bytes : garbage) {
        sim.InjectRaw(bytes);
        SleepMs(20);
        std::string text;
        EXPECT_EQ(Ask("AT+CSQ", 2000, &text), 0) << text;
        EXPECT_NE(text.find("+CSQ: "), std::string::npos) << text;
    }
    int device = -1;
    EXPECT_EQ(KtGetDeviceState(&device), 0);
    EXPECT_EQ(device, GSM::Initialized);
}

TEST_F(Faults, DriverInconsistentForAWhileThenConsistent) {
    sim.PublishBrokenRole(0, "Application");
    SleepMs(300);
    int device = -1;
    EXPECT_EQ(KtGetDeviceState(&device), 0);
    EXPECT_EQ(device, GSM::NotFound);
    EXPECT_TRUE(WaitForCountsBack(baseline, 1000)) << ResourceCounts::Now().Describe();
    sim.ClearBrokenRole(0);
    ASSERT_TRUE(PlugAndInitialize());
    sim.Unplug();
    ExpectReleased("after the driver came right");
}

TEST_F(Faults, UninitializeWhileACommandWaitsForItsAnswer) {
    ASSERT_TRUE(PlugInitialized());
    sim.Script("AT+CGMR", {}, "", 1);
    auto result = Start([] {
        char version[64];
        return KtGetFirmwareVersion(version, sizeof version);
    });
    ASSERT_TRUE(sim.WaitForCommand("AT+CGMR"));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(KtUninitialize(), 0);
    // The port is the library's; what remains open of the card is the simulator's.
    sim.Unplug();
    EXPECT_LT(std::chrono::steady_clock::now() - start, milliseconds(kReleaseBudgetMs));
    const KtResult code = ResultWithin(result, kReleaseBudgetMs);
    EXPECT_TRUE(code == KtErrorDeviceNotAvailable || code == KtErrorNotInitialized)
        << std::hex << code;
    EXPECT_EQ(KtIsInitialized(), 0);
    EXPECT_TRUE(WaitForCountsBack(baseline, kReleaseBudgetMs))
        << baseline.Describe() << " / " << ResourceCounts::Now().Describe() << "\n"
        << OpenDescriptors();
}
