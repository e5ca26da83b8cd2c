// SPDX-License-Identifier: GPL-2.0-or-later
// The card's network operations: operators and scans (with GSM text and line
// ends inside names), signal, attach, system selection, cell queries, PDP
// contexts, the WAN call and its addresses, bands and the radio.
#include "tests/sim/card_fixture.h"

using namespace cardsim;
using namespace std::string_literals;

namespace {

class NetworkTest : public CardTest {
  protected:
    void SetUp() override {
        // The PIN lock is cleared before the base set-up runs, so every test starts with the card
        // unlocked.
        sim.Edit([](CardState& s) { s.sim.pinLock = false; });
        CardTest::SetUp();
        Quiet();
    }
};

}  // namespace

// The steps depend on their order. AT+COPS=3,n changes the format of later reads. The operator
// listed with status 3 is refused with 32, and an unknown code with 30. After AT+COPS=2 the signal
// reads 99,99, and it comes back once AT+COPS=0 re-registers.
TEST_F(NetworkTest, OperatorReadSetAndScan) {
    struct Step {
        const char* command;
        Lines answer;
    } steps[] = {
        {"AT+COPS?", {"+COPS: 0,0,\"Wayfarer One\",2", "OK"}},
        {"AT+COPS=3,2;+COPS?", {"+COPS: 0,2,\"26201\",2", "OK"}},
        {"AT+COPS=3,1;+COPS?", {"+COPS: 0,1,\"WF1\",2", "OK"}},
        {"AT+COPS=?",
         {"+COPS: (2,\"Wayfarer One\",\"WF1\",\"26201\",2),(1,\"Second Net\",\"SN2\",\"26202\",2),"
          "(3,\"Third GSM\",\"TG3\",\"26203\",0),,(0,1,2,3,4),(0,1,2)",
          "OK"}},
        {"AT+COPS=1,2,\"26203\"", {"+CME ERROR: 32"}},
        {"AT+COPS=1,2,\"99999\"", {"+CME ERROR: 30"}},
        {"AT+COPS=1,0,\"Second Net\"", {"+CME ERROR: 3"}},
        {"AT+COPS=1,2,\"26202\",0", {"OK"}},
        {"AT+COPS=3,2;+COPS?", {"+COPS: 1,2,\"26202\",0", "OK"}},
        {"AT+COPS=0", {"OK"}},
        {"AT+COPS?", {"+COPS: 0,2,\"26202\",0", "OK"}},
        {"AT+COPS=2", {"OK"}},
        {"AT+COPS?", {"+COPS: 2", "OK"}},
        {"AT+CSQ", {"+CSQ: 99,99", "OK"}},
        {"AT+COPS=0", {"OK"}},
        {"AT+CSQ", {"+CSQ: 21,99", "OK"}},
    };
    // Streaming the command into the failure message names the step that failed.
    for (const Step& step : steps) EXPECT_EQ(Ask(step.command), step.answer) << step.command;
}

TEST_F(NetworkTest, ScanStylesAndDelay) {
    // In this style the access-technology field is left out of each operator entry.
    sim.Edit([](CardState& s) { s.network.scanStyle = ScanStyle::StandardNoAct; });
    EXPECT_EQ(Ask("AT+COPS=?"),
              (Lines{"+COPS: (2,\"Wayfarer One\",\"WF1\",\"26201\"),(1,\"Second Net\",\"SN2\","
                     "\"26202\"),(3,\"Third GSM\",\"TG3\",\"26203\"),,(0,1,2,3,4),(0,1,2)",
                     "OK"}));
    // Here each operator gets its own line, there are no trailing ranges, and the answer is held
    // back by 60 ms; the check allows 55 ms.
    sim.Edit([](CardState& s) {
        s.network.scanStyle = ScanStyle::OneLinePerOperator;
        s.network.scanDelayMs = 60;
    });
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Ask("AT+COPS=?"), (Lines{"+COPS: (2,\"Wayfarer One\",\"WF1\",\"26201\")",
                                       "+COPS: (1,\"Second Net\",\"SN2\",\"26202\")",
                                       "+COPS: (3,\"Third GSM\",\"TG3\",\"26203\")", "OK"}));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(55));
    // With the radio off (CFUN=4), the scan is refused with 30.
    ASSERT_EQ(Ask("AT+CFUN=4"), Lines{"OK"});
    EXPECT_EQ(Ask("AT+COPS=?"), Lines{"+CME ERROR: 30"});
}

TEST_F(NetworkTest, OperatorNamesInTheGsmAlphabetWithLineEnds) {
    sim.Edit([](CardState& s) {
        // The long name holds Å, @, $, a CR LF and €, and the short name holds Ä and Ö.
        s.network.operators = {{"26201", "\u00C5land @ $1\r\n\u20AC", "\u00C4\u00D6", 2, false}};
        s.network.homeCode = "26201";
    });
    ASSERT_EQ(Ask("AT+CSCS=\"GSM\""), Lines{"OK"});
    // The raw bytes are compared so that the CR LF inside the name and the NUL standing for @ are
    // checked exactly.
    host->Send("AT+COPS=3,0;+COPS?\r\n");
    // Å is 0x0E, @ is NUL, $ is 0x02, and € is the escape pair 1B 65; the CR LF stays inside the
    // quotes.
    EXPECT_EQ(host->ReadUntil("OK\r\n"),
              "\r\n+COPS: 0,0,\"\x0E"
              "land \0 \x02"
              "1\r\n\x1B\x65\",2\r\n\r\nOK\r\n"s);
    host->Send("AT+COPS=?\r\n");
    // The short name ÄÖ becomes 5B 5C in GSM.
    EXPECT_EQ(host->ReadUntil("OK\r\n"),
              "\r\n+COPS: (2,\"\x0E"
              "land \0 \x02"
              "1\r\n\x1B\x65\",\"\x5B\x5C\",\"26201\",2),,"
              "(0,1,2,3,4),(0,1,2)\r\n\r\nOK\r\n"s);
}

// AT+CGREG=1 turns reports on, so detaching sends "+CGREG: 0" after its OK, and that report shows
// up among the next step's lines. After detaching, the cell queries read 0 and _OEANT has no info
// line. Re-attaching likewise places the report "+CGREG: 1" before the read answer "1,1".
TEST_F(NetworkTest, AttachSelectionAndCellQueries) {
    struct Step {
        const char* command;
        Lines answer;
    } steps[] = {
        {"AT+CGATT?", {"+CGATT: 1", "OK"}},
        {"AT_OPSYS?", {"_OPSYS: 3,2", "OK"}},
        {"AT_OPSYS=1,2", {"OK"}},
        {"AT_OPSYS?", {"_OPSYS: 1,2", "OK"}},
        {"AT_OPSYS=9,2", {"+CME ERROR: 3"}},
        {"AT_OCTI?", {"_OCTI: 0,3", "OK"}},
        {"AT_OWCTI?", {"_OWCTI: 2", "OK"}},
        {"AT_OEANT", {"_OEANT: 4", "OK"}},
        {"AT+CGREG=1", {"OK"}},
        {"AT+CGATT=0", {"OK"}},
        {"AT+CGATT?", {"+CGREG: 0", "+CGATT: 0", "OK"}},  // the report came after the OK
        {"AT_OCTI?", {"_OCTI: 0,0", "OK"}},
        {"AT_OWCTI?", {"_OWCTI: 0", "OK"}},
        {"AT_OEANT", {"OK"}},
        {"AT+CGATT=1", {"OK"}},
        {"AT+CGREG?", {"+CGREG: 1", "+CGREG: 1,1", "OK"}},
    };
    for (const Step& step : steps) EXPECT_EQ(Ask(step.command), step.answer) << step.command;
    // The range text is read straight from the state, so editing it changes what the test form
    // AT_OPSYS=? returns.
    sim.Edit([](CardState& s) { s.network.opsysRange = "(1),(0-2)"; });
    EXPECT_EQ(Ask("AT_OPSYS=?"), (Lines{"_OPSYS: (1),(0-2)", "OK"}));
}

// Context 1 exists from the start. AT+CGDCONT=3 with no further fields removes context 3 again.
// Both cid 17 and the X25 type are refused with 3. The read of $QCPDPP shows the user but never
// the password.
TEST_F(NetworkTest, PdpContextsAndAuthentication) {
    struct Step {
        const char* command;
        Lines answer;
    } steps[] = {
        {"AT+CGDCONT?", {"+CGDCONT: 1,\"IP\",\"internet\",\"0.0.0.0\",0,0", "OK"}},
        {"AT+CGDCONT=1,\"IP\",\"web.example\"", {"OK"}},
        {"AT+CGDCONT=3,\"IP\",\"\"", {"OK"}},
        {"AT+CGDCONT?",
         {"+CGDCONT: 1,\"IP\",\"web.example\",\"0.0.0.0\",0,0",
          "+CGDCONT: 3,\"IP\",\"\",\"0.0.0.0\",0,0", "OK"}},
        {"AT+CGDCONT=3", {"OK"}},
        {"AT+CGDCONT=17,\"IP\",\"x\"", {"+CME ERROR: 3"}},
        {"AT+CGDCONT=2,\"X25\",\"x\"", {"+CME ERROR: 3"}},
        {"AT+CGDCONT?", {"+CGDCONT: 1,\"IP\",\"web.example\",\"0.0.0.0\",0,0", "OK"}},
        {"AT$QCPDPP=1,1,secret,user", {"OK"}},
        {"AT$QCPDPP?", {"$QCPDPP: 1,1,\"user\"", "OK"}},
        {"AT$QCPDPP=1,0", {"OK"}},
        {"AT$QCPDPP=1,5", {"+CME ERROR: 3"}},
    };
    for (const Step& step : steps) EXPECT_EQ(Ask(step.command), step.answer) << step.command;
}

TEST_F(NetworkTest, WanCallComesUpAfterPolls) {
    // With connectPolls at 2, the first two status polls report 2 and the third reports 1.
    sim.Edit([](CardState& s) { s.wan.connectPolls = 2; });
    ASSERT_EQ(Ask("AT_OGACT=1"), Lines{"OK"});
    EXPECT_EQ(Ask("AT_OWANCALL?"), (Lines{"_OWANCALL: 1, 0", "OK"}));
    // Before the call is up, the address query returns only OK.
    EXPECT_EQ(Ask("AT_OWANDATA?"), Lines{"OK"});
    EXPECT_EQ(Ask("AT_OWANCALL=1,1,1"), Lines{"OK"});
    EXPECT_EQ(Ask("AT_OWANCALL?"), (Lines{"_OWANCALL: 1, 2", "OK"}));
    EXPECT_EQ(Ask("AT_OWANCALL?"), (Lines{"_OWANCALL: 1, 2", "OK"}));
    EXPECT_EQ(Ask("AT_OWANCALL?"), (Lines{"_OWANCALL: 1, 1", "OK"}));
    // Reports() holds the unsolicited lines that arrived between commands; the call coming up
    // raises exactly one of them.
    EXPECT_EQ(Reports(), Lines{"_OGACT: 1,1"});
    EXPECT_EQ(Ask("AT_OWANDATA?"),
              (Lines{"_OWANDATA: 1, 10.64.1.23, 10.64.1.1, 10.11.12.13, 10.11.12.14, 0.0.0.0, "
                     "0.0.0.0, 144000",
                     "OK"}));
    EXPECT_EQ(Ask("AT_OWANCALL=1,0,1"), Lines{"OK"});
    EXPECT_EQ(Reports(), Lines{"_OGACT: 1,0"});
    EXPECT_EQ(Ask("AT_OWANCALL?"), (Lines{"_OWANCALL: 1, 0", "OK"}));
    // The call on context 2 is refused with 3.
    EXPECT_EQ(Ask("AT_OWANCALL=2,1,1"), Lines{"+CME ERROR: 3"});
}

TEST_F(NetworkTest, WanCallFailsOrDrops) {
    // The call stays at 2 for one poll and then stays at 3; since it never came up, no _OGACT
    // report is raised.
    sim.Edit([](CardState& s) {
        s.wan.outcome = WanOutcome::Fails;
        s.wan.connectPolls = 1;
    });
    ASSERT_EQ(Ask("AT_OGACT=1"), Lines{"OK"});
    ASSERT_EQ(Ask("AT_OWANCALL=1,1,1"), Lines{"OK"});
    EXPECT_EQ(Ask("AT_OWANCALL?"), (Lines{"_OWANCALL: 1, 2", "OK"}));
    EXPECT_EQ(Ask("AT_OWANCALL?"), (Lines{"_OWANCALL: 1, 3", "OK"}));
    EXPECT_EQ(Ask("AT_OWANCALL?"), (Lines{"_OWANCALL: 1, 3", "OK"}));
    ASSERT_EQ(Ask("AT_OWANCALL=1,0,1"), Lines{"OK"});
    EXPECT_TRUE(Reports().empty());  // it never came up

    // With connectPolls at 0 the call comes up at once, and its report arrives straight after the
    // OK. One poll later it drops, reading 0 and raising "_OGACT: 1,0".
    sim.Edit([](CardState& s) {
        s.wan.outcome = WanOutcome::Drops;
        s.wan.connectPolls = 0;
        s.wan.dropAfterPolls = 1;
    });
    ASSERT_EQ(Ask("AT_OWANCALL=1,1,1"), Lines{"OK"});
    EXPECT_EQ(Reports(), Lines{"_OGACT: 1,1"});
    EXPECT_EQ(Ask("AT_OWANCALL?"), (Lines{"_OWANCALL: 1, 1", "OK"}));
    EXPECT_EQ(Ask("AT_OWANCALL?"), (Lines{"_OWANCALL: 1, 0", "OK"}));
    EXPECT_EQ(Reports(), Lines{"_OGACT: 1,0"});

    // Losing registration ends the call; so does the test's drop.
    sim.Edit([](CardState& s) { s.wan.outcome = WanOutcome::ComesUp; });
    ASSERT_EQ(Ask("AT_OWANCALL=1,1,1"), Lines{"OK"});
    // Losing coverage ends the running call, so both the up and the down report are waiting in
    // Reports().
    sim.SetCoverage(false);
    EXPECT_EQ(Reports(), (Lines{"_OGACT: 1,1", "_OGACT: 1,0"}));
    EXPECT_EQ(Ask("AT_OWANCALL=1,1,1"), Lines{"OK"});
    // connectPolls is still 0, so without coverage the first poll already reports failure (3).
    EXPECT_EQ(Ask("AT_OWANCALL?"), (Lines{"_OWANCALL: 1, 3", "OK"}));  // no network: fails
}

// An unknown band name is refused with 4, and "ANY" with 0 is refused with 3. "ANY" with 1
// switches every band on, which is visible in the quoted listing at the end.
TEST_F(NetworkTest, BandsInBothStylesAndTheRadio) {
    struct Step {
        const char* command;
        Lines answer;
    } steps[] = {
        {"AT_OPBM?",
         {"EGSM: 1", "DCS: 1", "PCS: 0", "G850: 0", "U2100: 1", "U1900: 0", "U850: 0", "OK"}},
        {"AT_OPBM=\"PCS\",1", {"OK"}},
        {"AT_OPBM=\"EGSM\",0", {"OK"}},
        {"AT_OPBM=\"U17IX\",1", {"+CME ERROR: 4"}},
        {"AT_OPBM=\"ANY\",0", {"+CME ERROR: 3"}},
        {"AT_OPBM?",
         {"EGSM: 0", "DCS: 1", "PCS: 1", "G850: 0", "U2100: 1", "U1900: 0", "U850: 0", "OK"}},
        {"AT_OPBM=\"ANY\",1", {"OK"}},
        {"AT_OAIR?", {"_OAIR: 0", "OK"}},
        {"AT+CFUN=0", {"OK"}},
        {"AT+CFUN?", {"+CFUN: 0", "OK"}},
        {"AT+CFUN=7", {"+CME ERROR: 3"}},
    };
    for (const Step& step : steps) EXPECT_EQ(Ask(step.command), step.answer) << step.command;
    // bandsQuoted changes only the format of the listing, to quoted names followed by a value.
    sim.Edit([](CardState& s) { s.bandsQuoted = true; });
    EXPECT_EQ(Ask("AT_OPBM?"), (Lines{"\"EGSM\",1", "\"DCS\",1", "\"PCS\",1", "\"G850\",1",
                                      "\"U2100\",1", "\"U1900\",1", "\"U850\",1", "OK"}));
}
