// SPDX-License-Identifier: GPL-2.0-or-later
// Rules of the state model that a swapped line would break unnoticed: the
// order of a deregistration's side effects, voice on a card without it, the
// HSDPA state across a technology change, the public getters' wiring, the
// prefix order, and the answers of the two device queries.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "kite/device/device.h"
#include "kite/device/device_queries.h"
#include "kite/device/device_types.h"
#include "kite/device/unsolicited_table.h"
#include "kite/frame/api_call.h"
#include "kite/kite.h"
#include "support/library_fixture.h"

namespace {

using std::chrono::milliseconds;

// The notifications that starting the library sends.
constexpr size_t kFullSet = 9;

// Adds no members of its own; each test uses the base fixture's notification recorder and helpers.
class StateRules : public LibraryWithCard {};

TEST_F(StateRules, DeregistrationResetsSignalAndEdgeBeforeItsNotification) {
    ASSERT_TRUE(PlugAndWaitFound());
    // The full set of the start and the device state of the plug have been
    // delivered.
    ASSERT_TRUE(notifications.WaitForEvents(kFullSet + 1, milliseconds(3000)));
    GSM::Device& device = GSM::TheDevice();
    // The EDGE query that registering posts needs a set-up card; on this one,
    // only Found, it sends nothing and changes nothing.
    device.SetPacketSwitchedState(GSM::Registered, 1);
    device.SetEdgeState(1, 1);
    device.SetSignalQuality(20, 99, 1);
    device.SetWcdmaSignalQuality(30, 1);
    // Drops the notifications of the set-up, so that only those caused by the deregistration
    // remain.
    notifications.Clear();

    device.SetPacketSwitchedState(GSM::NotRegistered, 0);
    // Waits only for the packet-switched notification itself; because the expectation puts it
    // last, the reset notifications must already be recorded when it arrives.
    ASSERT_TRUE(WaitUntil(
        [&] {
            for (int event : notifications.EventNumbers()) {
                if (event == EventPacketSwitchedState) return true;
            }
            return false;
        },
        milliseconds(3000)));
    std::vector<int> order;
    // Keeps only the listed event numbers and drops every other notification posted meanwhile, so
    // that only the relative order of these four is compared.
    for (int event : notifications.EventNumbers()) {
        if (event == 2 || event == 3 || event == 5 || event == 6) order.push_back(event);
    }
    EXPECT_EQ(order, (std::vector<int>{EventSignalQuality, EventWcdmaSignalQuality, EventEdgeState,
                                       EventPacketSwitchedState}));
    // Starting at -1 shows that the getter wrote both outputs and did not just leave them alone.
    int rssi = -1, ber = -1;
    device.GetSignalQuality(&rssi, &ber);
    EXPECT_EQ(rssi, 0);
    EXPECT_EQ(ber, 0);
    EXPECT_EQ(device.GetWcdmaSignalQuality(), 0);
    EXPECT_EQ(device.GetEdgeState(), 0);
}

TEST_F(StateRules, VoiceStateIsIgnoredWithoutVoiceSupport) {
    // Nothing is plugged here; this waits only for the notifications that starting the library
    // sends.
    ASSERT_TRUE(notifications.WaitForEvents(kFullSet, milliseconds(3000)));
    GSM::Device& device = GSM::TheDevice();
    // With voice unsupported, the dialing state set next must be dropped, leaving the value
    // captured in before.
    device.SetVoiceSupported(0);
    const int before = device.GetVoiceState();
    notifications.Clear();
    device.SetVoiceState(GSM::VoiceDialing);
    EXPECT_EQ(device.GetVoiceState(), before);
    device.SetVoiceSupported(1);
    // With voice supported and the circuit registered, the same dialing state must now be stored
    // and notified.
    device.SetCircuitSwitchedState(GSM::Registered);
    device.SetVoiceState(GSM::VoiceDialing);
    EXPECT_EQ(device.GetVoiceState(), GSM::VoiceDialing);
    ASSERT_TRUE(notifications.WaitForEvents(1, milliseconds(3000)));
    // Exactly one notification is expected: the dropped attempt posts nothing, and the
    // circuit-switched state has no notification of its own.
    EXPECT_EQ(notifications.EventNumbers(), (std::vector<int>{EventVoiceState}));
}

TEST_F(StateRules, UmtsToGprsKeepsTheHsdpaState) {
    GSM::Device& device = GSM::TheDevice();
    // HSDPA is set while on UMTS, and the change to GPRS must not clear it, either in the device
    // or through the public getter.
    device.SetAccessTechnology(GSM::PacketSwitchedTechnologyUmts, 1);
    device.SetHsdpaState(1, 1);
    device.SetAccessTechnology(GSM::PacketSwitchedTechnologyGprs, 1);
    EXPECT_EQ(device.GetHsdpaState(), 1);
    int hsdpa = 0;
    // The public call returns 0 on success.
    ASSERT_EQ(KtGetHsdpaNetworkState(&hsdpa), 0);
    EXPECT_EQ(hsdpa, 1);
}

// Each public getter reads its own value: set one, the others stay 0.
TEST_F(StateRules, LockFreeGettersReadTheirOwnState) {
    GSM::Device& device = GSM::TheDevice();
    // One row per public getter: a name for the failure messages, the getter, a setter on the
    // device, and the nonzero value that marks that row.
    struct Wire {
        const char* name;
        KtResult (*get)(int*);
        std::function<void(int)> set;
        int on;
    };
    const std::vector<Wire> wires = {
        {"circuit-switched", KtGetCircuitSwitchedState,
         [&](int v) { device.SetCircuitSwitchedState(v); }, GSM::RegisteredRoaming},
        {"EDGE", KtGetEdgeNetworkState, [&](int v) { device.SetEdgeState(v, 1); }, 1},
        {"HSDPA", KtGetHsdpaNetworkState, [&](int v) { device.SetHsdpaState(v, 1); }, 1},
        {"SIM", KtGetSimState, [&](int v) { device.SetSimState(v, 1); }, 1},
    };
    // For each chosen row, every value is zeroed and only the chosen one is set; each getter must
    // then read on for its own row and 0 elsewhere. With SIM chosen, EDGE, HSDPA and
    // circuit-switched read 0 and SIM reads 1, so two getters wired to one field fail.
    for (const Wire& chosen : wires) {
        for (const Wire& wire : wires) wire.set(0);
        chosen.set(chosen.on);
        for (const Wire& wire : wires) {
            int value = -1;
            ASSERT_EQ(wire.get(&value), 0) << wire.name;
            // Comparing addresses tells the chosen row apart even when two rows share the same on
            // value.
            EXPECT_EQ(value, &wire == &chosen ? chosen.on : 0)
                << wire.name << " after setting " << chosen.name;
        }
    }
    // Zeroes every value again, so the last chosen value is not left set on the device.
    for (const Wire& wire : wires) wire.set(0);
}

TEST(UnsolicitedPrefixes, ComparedInTheirOrder) {
    // The table index is the type number: entry i must be the prefix of type i, and the prefix
    // followed by " 1" must match back to type i.
    const char* const expected[] = {
        "RING",     "+CLIP:",  "+COLP:",   "BUSY",     "NO CARRIER", "+CREG:",    "+CGREG:",
        "+CMTI:",   "_OSIGQ:", "_OEANT:",  "+CCWA:",   "+CDS:",      "+CMT:",     "_OGCVI:",
        "_OSSYSI:", "+CUSD:",  "+STC:",    "+STUD:",   "+STTONE:",   "_OCTI:",    "_OGACT:",
        "*MRDY:",   "*MCSQ:",  "*MRINFO:", "*MTZ:",    "*MSTKEV:",   "*MTSMENU:", "*MTITEM:",
        "*MTSMS:",  "*MTSS:",  "*MTUSSD:", "*MTDISP:", "*MTKEY:",    "*MTGIN:",   "*MTITXT:",
        "*MTTONE:", "*MTRSH:", "*MTCALL:", "*MTLBR:",
    };
    // The count check makes a type added to the table without a row here fail.
    ASSERT_EQ(sizeof expected / sizeof expected[0], static_cast<size_t>(GSM::UnsolicitedCount));
    for (int type = 0; type < GSM::UnsolicitedCount; ++type) {
        EXPECT_STREQ(GSM::UnsolicitedPrefix(type), expected[type]) << type;
        const std::string line = std::string(expected[type]) + " 1";
        EXPECT_EQ(GSM::MatchUnsolicitedPrefix(line.c_str(), static_cast<int>(line.size())), type)
            << line;
    }
}

class DeviceQueries : public LibraryWithCard {};

// Runs the query inside KtLockedCall and returns its value; the call's own result must be 0, and
// -1 remains if the callback never ran.
int Locked(const std::function<int()>& query) {
    int value = -1;
    const KtResult code = KtLockedCall([&] {
        value = query();
        return KtSuccess;
    });
    EXPECT_EQ(code, 0);
    return value;
}

TEST_F(DeviceQueries, HsdpaFromCellTypeTwoUp) {
    ASSERT_TRUE(PlugAndInitialize());
    GSM::Device& device = GSM::TheDevice();
    for (const auto& [cellType, hsdpa] :
         std::vector<std::pair<int, int>>{{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 1}}) {
        // Each round scripts the card's single answer to "AT_OWCTI?"; cell types 0 and 1 must give
        // 0, and 2 and above must give 1.
        sim.Script("AT_OWCTI?", {"_OWCTI: " + std::to_string(cellType)}, "OK", 1);
        EXPECT_EQ(Locked([&] { return GSM::QueryHsdpaState(device); }), hsdpa) << cellType;
    }
}

TEST_F(DeviceQueries, WanCallStateIsZeroWhenTheCardListsNoLineForTheCall) {
    ASSERT_TRUE(PlugAndInitialize());
    GSM::Device& device = GSM::TheDevice();
    // Each case gives the lines the card answers to "AT_OWANCALL?" and the state that call 1 must
    // report. A line for call 2 alone gives 0; adding "_OWANCALL: 1, 7" gives 7.
    const struct {
        std::vector<std::string> lines;
        int state;
    } cases[] = {
        {{}, 0},
        {{"_OWANCALL: 2, 1"}, 0},
        {{"_OWANCALL: 2, 1", "_OWANCALL: 1, 7"}, 7},
        {{"_OWANCALL: 1, 3"}, 3},
    };
    for (const auto& c : cases) {
        sim.Script("AT_OWANCALL?", c.lines, "OK", 1);
        EXPECT_EQ(Locked([&] { return GSM::QueryWanCallState(device, 1); }), c.state)
            << testing::PrintToString(c.lines);
    }
}

}  // namespace
