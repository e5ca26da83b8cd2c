// SPDX-License-Identifier: GPL-2.0-or-later
// The commands that read or change the card's state, each checked against
// what the simulated card saw and now holds.
#include <gtest/gtest.h>

#include "kitectl/kitectl_fixture.h"

namespace {

class KitectlCommands : public KitectlTest {};

TEST_F(KitectlCommands, StatusShowsDeviceSimNetworkSignalAndConnection) {
    // Signal 14 and bit error rate 3 show up in both the text checks and the JSON checks below.
    sim.SetSignal(14, 3);
    const KitectlResult human = Run({"status"});
    ASSERT_EQ(human.status, 0) << human.err;
    // Labels are padded to one column, so each expected line includes the exact number of spaces.
    for (const char* line :
         {"Device:           Initialized", "SIM:              initialized",
          "PIN:              READY", "Packet switched:  Registered",
          "Operator:         Wayfarer One", "Technology:       3G", "EDGE:             yes",
          "HSDPA:            yes", "Signal:           14 (-85 dBm)", "Bit error rate:   3",
          "Connection:       Disconnected"}) {
        // On failure, the missing line is printed along with the whole output.
        EXPECT_TRUE(Contains(human.out, line)) << line << "\n" << human.out;
    }
    // With roaming on, the JSON reports RegisteredRoaming instead of Registered.
    sim.SetRoaming(true);
    const KitectlResult json = Run({"--json", "status"});
    ASSERT_EQ(json.status, 0) << json.err;
    EXPECT_TRUE(Contains(json.out, "\"packet_switched\":\"RegisteredRoaming\"")) << json.out;
    EXPECT_TRUE(Contains(json.out, "\"rssi\":14,\"ber\":3")) << json.out;
    // While disconnected, the JSON carries no interface key.
    EXPECT_FALSE(Contains(json.out, "\"interface\"")) << json.out;
}

// The network's code keeps the zeros of a test network, for people and
// scripts, in status and in networks current.
TEST_F(KitectlCommands, OperatorCodeKeepsItsDigits) {
    // HoldCard keeps one session open across all the Run calls in this test.
    HoldCard();
    // 00101 has leading zeros and 310260 has six digits; both must be printed as given, not as
    // numbers.
    for (const char* code : {"00101", "310260"}) {
        SCOPED_TRACE(code);
        // Each round adds the operator and makes it the home network, so status reports it.
        sim.Edit([&](cardsim::CardState& s) {
            s.network.operators.push_back({code, "Test Net", "TN", 2});
            s.network.homeCode = code;
        });
        const std::string text = std::string("Operator code:    ") + code + "\n";
        const std::string json = std::string("\"operator_code\":\"") + code + "\"";
        const KitectlResult status = Run({"status"});
        EXPECT_TRUE(Contains(status.out, text)) << status.out;
        EXPECT_TRUE(Contains(Run({"--json", "status"}).out, json));
        const KitectlResult human = Run({"networks", "current"});
        // networks current pads this label one space less than status does.
        EXPECT_TRUE(Contains(human.out, std::string("Operator code:   ") + code)) << human.out;
        const KitectlResult current = Run({"--json", "networks", "current"});
        // In the JSON, the code is a string that follows the operator name.
        EXPECT_TRUE(Contains(current.out, "\"operator\":\"Test Net\"," + json)) << current.out;
    }
}

TEST_F(KitectlCommands, InfoReadsEveryIdentity) {
    // Each listed identity must appear in the JSON output.
    const KitectlResult result = Run({"--json", "info"});
    ASSERT_EQ(result.status, 0) << result.err;
    for (const char* field :
         {"\"imei\":\"351234567890123\"", "\"serial\":\"S4N0R1\"", "\"imsi\":\"262019876543210\"",
          "\"iccid\":\"8949020000123456789", "\"hardware\":\"2.1\"", "\"model\":\"WL-HSDPA Card\"",
          "\"own_number\":\"+491701234567\"", "\"port\":\"/dev/ttyHS0\""}) {
        EXPECT_TRUE(Contains(result.out, field)) << field << "\n" << result.out;
    }
    // With the SIM locked the IMSI is not there to read; the rest is.
    sim.Edit([](cardsim::CardState& s) { s.sim.pinLock = true; });
    // Plugging the card in again sets it up once more, so the PIN lock takes effect.
    sim.Plug();
    const KitectlResult locked = Run({"info"});
    ASSERT_EQ(locked.status, 0) << locked.err;
    // The IMSI line shows the failure code, while the other identities can still be read.
    EXPECT_TRUE(Contains(locked.out, "IMSI:          not available: 0x84000008")) << locked.out;
    EXPECT_TRUE(Contains(locked.out, "IMEI:          351234567890123")) << locked.out;
}

TEST_F(KitectlCommands, NetworksScanSelectAndAuto) {
    HoldCard();
    const KitectlResult scan = Run({"networks", "scan"});
    ASSERT_EQ(scan.status, 0) << scan.err;
    // The columns are code, state, name, short name and technology.
    EXPECT_TRUE(Contains(scan.out, "26202  available  Second Net")) << scan.out;
    EXPECT_TRUE(Contains(scan.out, "26203  forbidden  Third GSM     TG3    2G")) << scan.out;

    // umts is sent as technology 2, with manual mode 1.
    const KitectlResult select = Run({"networks", "select", "26202", "umts"});
    EXPECT_EQ(select.status, 0) << select.err;
    EXPECT_EQ(sim.CountCommands("AT+COPS=1,2,\"26202\",2"), 1);
    EXPECT_EQ(sim.Snapshot().network.copsMode, 1);

    const KitectlResult forbidden = Run({"networks", "select", "26203"});
    EXPECT_EQ(forbidden.status, 1);
    // The refusal's code starts with 0x8401, the CME family seen in the result codes.
    EXPECT_TRUE(Contains(forbidden.err, "selecting network 26203 failed: 0x8401")) << forbidden.err;

    // auto puts the selection back to mode 0.
    EXPECT_EQ(Run({"networks", "auto"}).status, 0);
    EXPECT_EQ(sim.Snapshot().network.copsMode, 0);
    const KitectlResult current = Run({"--json", "networks", "current"});
    EXPECT_TRUE(Contains(current.out, "\"selection\":\"automatic\",\"selection_mode\":0"))
        << current.out;
}

TEST_F(KitectlCommands, SystemSelection) {
    HoldCard();
    const KitectlResult get = Run({"--json", "system", "get"});
    // The output is exactly one JSON object followed by a newline.
    EXPECT_EQ(get.out, "{\"supported\":true,\"mode\":3}\n");
    EXPECT_EQ(Run({"system", "set", "1"}).status, 0);
    // Setting mode 1 sends it with 2 as the second argument.
    EXPECT_EQ(sim.CountCommands("AT_OPSYS=1,2"), 1);
}

TEST_F(KitectlCommands, BandsGetSetAndAll) {
    HoldCard();
    const KitectlResult bands = Run({"--json", "bands"});
    EXPECT_TRUE(Contains(bands.out, "{\"band\":\"PCS\",\"enabled\":false}")) << bands.out;
    EXPECT_TRUE(Contains(bands.out, "\"supported_mask\":")) << bands.out;

    // Band names are matched without regard to case and written back in upper case; each band gets
    // its own AT_OPBM.
    const KitectlResult set = Run({"bands", "set", "pcs,U850", "on"});
    EXPECT_EQ(set.status, 0) << set.err;
    EXPECT_TRUE(Contains(set.out, "Bands PCS, U850 enabled.")) << set.out;
    EXPECT_EQ(sim.CountCommands("AT_OPBM=\"PCS\",1"), 1);
    EXPECT_EQ(sim.CountCommands("AT_OPBM=\"U850\",1"), 1);

    const KitectlResult one = Run({"bands", "get", "u850"});
    EXPECT_TRUE(Contains(one.out, "Enabled:   yes")) << one.out;
    EXPECT_EQ(Run({"bands", "set", "EGSM", "off"}).status, 0);
    EXPECT_EQ(sim.CountCommands("AT_OPBM=\"EGSM\",0"), 1);
    EXPECT_EQ(Run({"bands", "all"}).status, 0);
    // all sends a single ANY entry instead of one entry for each band.
    EXPECT_EQ(sim.CountCommands("AT_OPBM=\"ANY\",1"), 1);
}

TEST_F(KitectlCommands, RadioOffAndOn) {
    HoldCard();
    const KitectlResult off = Run({"radio", "off"});
    EXPECT_EQ(off.status, 0) << off.err;
    // off sets the functionality to 4, and on sets it back to 1.
    EXPECT_EQ(sim.Snapshot().radio.cfun, 4);
    const KitectlResult state = Run({"--json", "radio"});
    EXPECT_TRUE(Contains(state.out, "\"functionality\":\"off\"")) << state.out;
    EXPECT_EQ(Run({"radio", "on"}).status, 0);
    EXPECT_EQ(sim.Snapshot().radio.cfun, 1);
    // The card's own air-interface switch.
    EXPECT_EQ(Run({"radio", "off", "--air"}).status, 0);
    // --air toggles the low bit of oair instead of changing cfun.
    EXPECT_EQ(sim.Snapshot().radio.oair & 1, 1);
    EXPECT_EQ(Run({"radio", "on", "--air"}).status, 0);
    EXPECT_EQ(sim.Snapshot().radio.oair & 1, 0);
}

TEST_F(KitectlCommands, ApnGetAndSet) {
    HoldCard();
    EXPECT_TRUE(Contains(Run({"apn"}).out, "APN:     internet"));
    // The APN is stored under context 2 and read back from that context.
    EXPECT_EQ(Run({"apn", "set", "web.example", "--context", "2"}).status, 0);
    EXPECT_EQ(sim.Snapshot().contexts.at(2).apn, "web.example");
    EXPECT_EQ(Run({"--json", "apn", "get", "--context", "2"}).out,
              "{\"context\":2,\"apn\":\"web.example\"}\n");
}

TEST_F(KitectlCommands, RawAtCommandAndTheCardsOwnCommands) {
    HoldCard();
    const KitectlResult csq = Run({"at", "AT+CSQ"});
    EXPECT_EQ(csq.status, 0) << csq.err;
    // The answer lines and the final OK are printed as the card sent them.
    EXPECT_EQ(csq.out, "+CSQ: 21,99\nOK\n");
    const KitectlResult json = Run({"--json", "at", "AT+CGMM", "--init"});
    EXPECT_EQ(json.out, "{\"command\":\"AT+CGMM\",\"lines\":[\"WL-HSDPA Card\"]}\n");
    const KitectlResult refused = Run({"at", "AT+NOSUCH"});
    EXPECT_EQ(refused.status, 1);
    // An AT error ends the command with status 1 and names the result code.
    EXPECT_TRUE(Contains(refused.err, "AT+NOSUCH: 0x84000003 (KtErrorAtError)")) << refused.err;

    // The card subcommands each send the card's own underscore command exactly once.
    EXPECT_TRUE(Contains(Run({"card", "osrls"}).out, "OSRLS: 1"));
    EXPECT_EQ(Run({"card", "osudl"}).status, 0);
    EXPECT_EQ(sim.CountCommands("AT_OSUDL"), 1);
    EXPECT_EQ(Run({"card", "ospds"}).status, 0);
    EXPECT_EQ(sim.CountCommands("AT_OSPDS"), 1);
    EXPECT_EQ(Run({"card", "extended-errors"}).status, 0);
    EXPECT_EQ(Run({"call", "error-report"}).out, "Report: No cause information available\n");
}

// They last as long as the library's session, which the holder keeps.
TEST_F(KitectlCommands, ClientStorageLastsWhileTheCardIsHeld) {
    HoldCard();
    // The stored value starts out as 3.
    EXPECT_EQ(Run({"client", "value"}).out, "Client value: 3\n");
    EXPECT_EQ(Run({"client", "string", "note to self"}).status, 0);
    // The -- keeps -7 from being read as an option.
    EXPECT_EQ(Run({"client", "value", "--", "-7"}).status, 0);
    // Values set in earlier runs are still there because the held session keeps them.
    EXPECT_EQ(Run({"--json", "client", "string"}).out, "{\"client_string\":\"note to self\"}\n");
    EXPECT_EQ(Run({"--json", "client", "value"}).out, "{\"client_value\":-7}\n");
}

TEST_F(KitectlCommands, AFailedSetUpNamesTheResultCode) {
    // Scripting AT+CMEE=1 to answer ERROR makes the setup fail before status can run.
    sim.Script("AT+CMEE=1", {}, "ERROR");
    const KitectlResult result = Run({"status"});
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(Contains(result.err, "setting the card up failed: 0x84000003 (KtErrorAtError)"))
        << result.err;
}

}  // namespace
