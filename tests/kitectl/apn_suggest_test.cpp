// SPDX-License-Identifier: GPL-2.0-or-later
// apn suggest when the SIM does not give its IMSI: the registered network's
// code is looked up instead, against a small providers' database under the
// simulator's root.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <functional>

#include "kitectl/kitectl_fixture.h"

namespace {

class KitectlApnSuggest : public KitectlTest {
  protected:
    void SetUp() override {
        KitectlTest::SetUp();
        std::string path;
        for (const char* part : {"usr", "share", "mobile-broadband-provider-info"}) {
            path += std::string(path.empty() ? "" : "/") + part;
            mkdir(HostPath(path).c_str(), 0755);
        }
        std::ofstream(HostPath(path + "/serviceproviders.xml")) << R"(<?xml version="1.0"?>
<serviceproviders format="2.0"><country code="xx">
<provider><name>Test Net</name><gsm><network-id mcc="001" mnc="01"/>
<apn value="test.web"/></gsm></provider>
<provider><name>Home Net</name><gsm><network-id mcc="262" mnc="01"/>
<apn value="home.web"/></gsm></provider>
</country></serviceproviders>)";
        // The card is registered with test network 001-01.
        sim.Edit([](cardsim::CardState& s) {
            s.network.operators.push_back({"00101", "Test Net", "TN", 2});
            s.network.homeCode = "00101";
        });
    }
};

TEST_F(KitectlApnSuggest, UnreadableImsiFallsBackToTheRegisteredNetwork) {
    HoldCard();
    // The SIM's own network while its IMSI can be read.
    const KitectlResult home = Run({"--json", "apn", "suggest"});
    EXPECT_EQ(home.status, 0) << home.err;
    EXPECT_TRUE(Contains(home.out, "\"network_source\":\"sim\"")) << home.out;
    EXPECT_TRUE(Contains(home.out, "\"apn\":\"home.web\"")) << home.out;

    struct Case {
        const char* what;
        std::function<void()> makeUnreadable;
        bool json;
        const char* result;  // the IMSI's failure as the note shows it
    };
    const Case cases[] = {
        {"a SIM that answers it is locked",
         [&] { sim.Edit([](cardsim::CardState& s) { s.sim.forcedPinText = "SIM PIN"; }); }, false,
         "0x84000008"},
        {"a card error", [&] { sim.Script("AT+CIMI", {}, "+CME ERROR: 13"); }, true, "0x8401000D"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.makeUnreadable();
        const KitectlResult found =
            c.json ? Run({"--json", "apn", "suggest"}) : Run({"apn", "suggest"});
        EXPECT_EQ(found.status, 0) << found.err;
        EXPECT_TRUE(Contains(found.err, std::string("The SIM's IMSI cannot be read (") + c.result))
            << found.err;
        EXPECT_TRUE(Contains(found.out, c.json ? "{\"country_code\":\"001\","
                                                 "\"network_source\":\"registered\""
                                               : "registered network 001-01"))
            << found.out;
        EXPECT_TRUE(Contains(found.out, "test.web")) << found.out;
        EXPECT_FALSE(Contains(found.out, "home.web")) << found.out;
        sim.Edit([](cardsim::CardState& s) { s.sim.forcedPinText.clear(); });
        sim.ClearScripts();
    }

    // Registered nowhere either: the IMSI's failure ends it, as before.
    cases[0].makeUnreadable();
    sim.SetCoverage(false);
    const KitectlResult none = Run({"apn", "suggest"});
    EXPECT_EQ(none.status, 1);
    EXPECT_TRUE(Contains(none.err, "reading the SIM's IMSI failed: 0x84000008")) << none.err;
}

}  // namespace
