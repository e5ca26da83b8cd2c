// SPDX-License-Identifier: GPL-2.0-or-later
// Unsolicited reports through the real line engine while operations run:
// reports inside another command's answer, unknown and malformed reports.
#include <gtest/gtest.h>

#include <chrono>

#include "kite/device/device.h"
#include "kite/device/device_types.h"
#include "kite/kite.h"
#include "operations/setup_card.h"
#include "support/library_fixture.h"
#include "support/log_capture.h"

namespace {

// This fixture adds only the device object, whose registration, signal and EDGE state the reports
// inside answers update.
class UnsolicitedInTraffic : public LibraryWithCard {
  protected:
    GSM::Device& device = GSM::TheDevice();
};

}  // namespace

TEST_F(UnsolicitedInTraffic, ReportsInsideAnAnswerAreHandledAndLeaveItIntact) {
    ASSERT_TRUE(PlugAndInitialize());
    device.SetPacketSwitchedState(GSM::Registered, 1);
    // The counter query is answered with reports mixed among its lines. Each report updates the
    // device, and only the _OERCN line feeds the counters.
    sim.Script("AT_OERCN?", {"+CREG: 5", "_OERCN: 2, 9", "_OSIGQ: 12,99", "_OCTI: 3"}, "OK", 1);
    int first = -1;
    int second = -1;
    ASSERT_EQ(KtGetPinRetryCounters(&first, &second), 0);
    EXPECT_EQ(first, 2);
    EXPECT_EQ(second, 9);
    // "+CREG: 5" reads as registered roaming.
    EXPECT_EQ(device.GetCircuitSwitchedState(), GSM::RegisteredRoaming);
    int rssi = 0;
    int ber = 0;
    device.GetSignalQuality(&rssi, &ber);
    EXPECT_EQ(rssi, 12);
    EXPECT_EQ(ber, 99);
    // With packet-switched registration set beforehand, "_OCTI: 3" sets the EDGE state to 1.
    EXPECT_EQ(device.GetEdgeState(), 1);

    // A report between the information line and the final result.
    sim.Script("AT+CPIN?", {"+CPIN: SIM PIN", "+CREG: 1"}, "OK", 1);
    int state = -1;
    ASSERT_EQ(KtGetPinState(&state), 0);
    EXPECT_EQ(state, GSM::SimPin);
    EXPECT_EQ(device.GetCircuitSwitchedState(), GSM::Registered);
}

TEST_F(UnsolicitedInTraffic, UnknownAndMalformedReportsAreLoggedAndChangeNothing) {
    ASSERT_TRUE(PlugAndInitialize());
    device.SetCircuitSwitchedState(GSM::Registered);
    LogCapture log;
    // The two CREG lines each raise an exception of type 5, and the one-field OSIGQ raises one of
    // type 8. The unknown "+XYZ" is only logged.
    sim.Unsolicited("+CREG: x");
    sim.Unsolicited("+CREG: 5,\"00C3\",\"0000A13F\"");
    sim.Unsolicited("_OSIGQ: 12");
    sim.Unsolicited("+XYZ: 1");
    // "+XYZ" is sent last, so waiting for it means every earlier report has been handled.
    ASSERT_TRUE(log.WaitFor("+XYZ: 1", std::chrono::milliseconds(2000)));
    EXPECT_EQ(log.Count("Kt: An exception 0x84000004 occured during processing the previous "
                        "unsolicited response (type 5)"),
              2);
    EXPECT_EQ(log.Count("Kt: An exception 0x84000004 occured during processing the previous "
                        "unsolicited response (type 8)"),
              1);
    EXPECT_EQ(device.GetCircuitSwitchedState(), GSM::Registered);
    // The unknown line waits as an answer line; the next command starts clean.
    int first = -1;
    int second = -1;
    // The counter query still parses correctly, which shows that the stray line did not disturb
    // the next command's answer.
    ASSERT_EQ(KtGetPinRetryCounters(&first, &second), 0);
    EXPECT_EQ(first, 3);
}
