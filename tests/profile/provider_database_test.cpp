// SPDX-License-Identifier: GPL-2.0-or-later
#include "profile/provider_database.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

namespace {

// Keeps only the APN of each suggestion, in the order found, so that whole lists compare with
// EXPECT_EQ.
std::vector<std::string> Apns(const std::vector<ApnSuggestion>& found) {
    std::vector<std::string> apns;
    for (const ApnSuggestion& s : found) apns.push_back(s.apn);
    return apns;
}

// Alpha at 901-01 has a data APN with credentials and two name servers, an MMS APN and a bare one.
// Beta at 901-012 shares Alpha's first two network digits. Nowhere sits directly under the root,
// outside any country.
const char kTwoProviders[] = R"(<?xml version="1.0"?>
<serviceproviders format="2.0">
  <country code="xx">
    <provider>
      <name>Alpha</name>
      <gsm>
        <network-id mcc="901" mnc="01"/>
        <apn value="alpha.web"><usage type="internet"/><name>Web</name>
          <username>a</username><password>pw</password>
          <dns>192.0.2.1</dns><dns>192.0.2.2</dns></apn>
        <apn value="alpha.mms"><usage type="mms"/></apn>
        <apn value="alpha.plain"/>
      </gsm>
    </provider>
    <provider>
      <name>Beta</name>
      <gsm><network-id mcc="901" mnc="012"/><apn value="beta.web"/></gsm>
    </provider>
  </country>
  <provider>
    <name>Nowhere</name>
    <gsm><network-id mcc="902" mnc="07"/><apn value="top.level"/></gsm>
  </provider>
</serviceproviders>)";

// The first three digits become mcc and the rest is kept for matching. Here 5 and 15 digits pass
// while 4 and 16 fail, a non-digit fails too, and an invalid code leaves both fields empty.
TEST(ProviderDatabase, HomeNetworkFromDigits) {
    struct Case {
        const char* digits;
        bool valid;
        const char* mcc;
        const char* rest;
    };
    for (const Case& c :
         {Case{"262019876543210", true, "262", "019876543210"}, Case{"26201", true, "262", "01"},
          Case{"2620", false, "", ""}, Case{"26201x", false, "", ""}, Case{"", false, "", ""},
          Case{"1234567890123456", false, "", ""}}) {
        const HomeNetwork home = HomeNetworkFrom(c.digits);
        EXPECT_EQ(home.valid, c.valid) << c.digits;
        EXPECT_EQ(home.mcc, c.mcc) << c.digits;
        EXPECT_EQ(home.rest, c.rest) << c.digits;
    }
}

// The digits 901012... fit both 01 (rest 012999...) and 012, and the three-digit Beta entry wins.
// Only the malformed documents set problem; an unknown network or a non-digit code just finds
// nothing.
TEST(ProviderDatabase, LookupTable) {
    struct Case {
        const char* document;
        const char* digits;
        std::vector<std::string> apns;
        bool problem;
    };
    const std::vector<Case> cases = {
        // Several data APNs, in order; the MMS entry is left out.
        {kTwoProviders, "901019999999999", {"alpha.web", "alpha.plain"}, false},
        // A three-digit network code that matches wins over the two-digit one.
        {kTwoProviders, "901012999999999", {"beta.web"}, false},
        // A provider standing outside any country is found too.
        {kTwoProviders, "90207", {"top.level"}, false},
        // No entry for the network.
        {kTwoProviders, "90305", {}, false},
        // Not a code at all.
        {kTwoProviders, "abc", {}, false},
        // Malformed documents: nothing, and the reason.
        {"<serviceproviders><country>", "901019999999999", {}, true},
        {"", "901019999999999", {}, true},
        {"not xml at all", "901019999999999", {}, true},
    };
    for (const Case& c : cases) {
        std::string problem;
        const auto found = FindApnsInDocument(c.document, HomeNetworkFrom(c.digits), &problem);
        EXPECT_EQ(Apns(found), c.apns) << c.digits;
        EXPECT_EQ(!problem.empty(), c.problem) << c.digits << ": " << problem;
    }
}

// A declared entity could only make the text grow (a small file with one
// large entity used many times); the database never declares one. Naming
// its outside DTD, as the installed file does, is fine: it is never loaded.
TEST(ProviderDatabase, DocumentsThatDeclareAnythingAreRefused) {
    // With 1000 uses of a 1000-character entity, the name would grow to a million characters.
    const std::string big(1000, 'x');
    std::string uses;
    for (int i = 0; i < 1000; ++i) uses += "&big;";
    struct Case {
        std::string document;
        std::vector<std::string> apns;
    };
    const std::string body =
        "<serviceproviders><provider><name>N" + uses +
        "</name><gsm><network-id mcc=\"262\" mnc=\"01\"/><apn value=\"web\"/></gsm>"
        "</provider></serviceproviders>";
    // An internal entity and an internal element declaration are both refused with a problem. A
    // named outside DTD on its own is accepted, and the predefined &amp; reads as &.
    const std::vector<Case> cases = {
        {"<!DOCTYPE serviceproviders [<!ENTITY big \"" + big + "\">]>" + body, {}},
        {"<!DOCTYPE serviceproviders [<!ELEMENT serviceproviders ANY>]>"
         "<serviceproviders><provider><gsm><network-id mcc=\"262\" mnc=\"01\"/>"
         "<apn value=\"web\"/></gsm></provider></serviceproviders>",
         {}},
        {"<!DOCTYPE serviceproviders SYSTEM \"serviceproviders.2.dtd\">"
         "<serviceproviders><provider><gsm><network-id mcc=\"262\" mnc=\"01\"/>"
         "<apn value=\"web\"><name>a &amp; b</name></apn></gsm></provider></serviceproviders>",
         {"web"}},
    };
    for (const Case& c : cases) {
        std::string problem;
        const auto found = FindApnsInDocument(c.document, HomeNetworkFrom("26201"), &problem);
        EXPECT_EQ(Apns(found), c.apns) << c.document.substr(0, 80);
        // problem must be set exactly when nothing is found, which ties each refusal to a reason.
        EXPECT_EQ(problem.empty(), !c.apns.empty()) << problem;
        // Only the outside-DTD case finds an entry; its name checks that &amp; was decoded.
        if (!found.empty()) {
            EXPECT_EQ(found[0].name, "a & b");
        }
    }
}

TEST(ProviderDatabase, EntryCarriesCredentialsAndNameServers) {
    std::string problem;
    // The five digits 90101 are enough to reach Alpha's two data APNs.
    const auto found = FindApnsInDocument(kTwoProviders, HomeNetworkFrom("90101"), &problem);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].provider, "Alpha");
    EXPECT_EQ(found[0].name, "Web");
    EXPECT_EQ(found[0].user, "a");
    EXPECT_EQ(found[0].password, "pw");
    EXPECT_EQ(found[0].nameServers, (std::vector<std::string>{"192.0.2.1", "192.0.2.2"}));
    // The description says a password is given without showing it. An entry without a name or
    // credentials gives just its APN and provider.
    EXPECT_EQ(DescribeSuggestion(found[0]),
              "alpha.web (Alpha: Web), user a, password given, DNS 192.0.2.1 192.0.2.2");
    EXPECT_EQ(DescribeSuggestion(found[1]), "alpha.plain (Alpha)");
}

TEST(ProviderDatabase, MissingFileSaysSo) {
    std::string problem;
    EXPECT_TRUE(
        FindApns("/nonexistent/serviceproviders.xml", HomeNetworkFrom("26201"), &problem).empty());
    // The reason must say that there is no providers' database, not merely be non-empty.
    EXPECT_NE(problem.find("no providers' database"), std::string::npos) << problem;
}

// The simulator's SIM is in network 262-01, which Debian's database lists.
TEST(ProviderDatabase, RealDatabaseKnowsTheSimulatorsNetwork) {
    // The test is skipped when the file is absent, except under CI, where that is a failure. The
    // home network from the IMSI must list the expected data APN, every entry must name its
    // provider, and the MMS APN must never be offered.
    const std::string path = "/usr/share/mobile-broadband-provider-info/serviceproviders.xml";
    if (access(path.c_str(), R_OK) != 0) {
        if (std::getenv("CI")) FAIL() << "mobile-broadband-provider-info is not installed";
        GTEST_SKIP() << "needs mobile-broadband-provider-info";
    }
    std::string problem;
    const auto found = FindApns(path, HomeNetworkFrom("262019876543210"), &problem);
    EXPECT_TRUE(problem.empty()) << problem;
    const std::vector<std::string> apns = Apns(found);
    EXPECT_NE(std::find(apns.begin(), apns.end(), "internet.t-mobile"), apns.end());
    for (const ApnSuggestion& s : found) {
        EXPECT_EQ(s.provider.empty(), false);
        EXPECT_NE(s.apn, "mms.t-mobile") << "an MMS entry was offered";
    }
}

}  // namespace
