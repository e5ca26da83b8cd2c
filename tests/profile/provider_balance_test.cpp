// SPDX-License-Identifier: GPL-2.0-or-later
// The balance code from the provider database: a small file of our own for
// every path, and the real database of the machine for 262-01.
#include "profile/provider_balance.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "kite/frame/platform_root.h"

namespace {

// The database holds a provider with two network codes, a code surrounded by line breaks and
// indentation that must come back trimmed, a provider without a balance check, and a three-digit
// network code.
const char kDatabase[] = R"(<?xml version="1.0"?>
<serviceproviders format="2.0">
  <country code="de">
    <provider>
      <name>First</name>
      <gsm>
        <network-id mcc="262" mnc="01"/>
        <network-id mcc="262" mnc="06"/>
        <balance-check>
          <ussd>
            *100#
          </ussd>
        </balance-check>
        <apn value="internet"/>
      </gsm>
    </provider>
    <provider>
      <name>Second, no balance code</name>
      <gsm><network-id mcc="262" mnc="02"/></gsm>
    </provider>
  </country>
  <country code="us">
    <provider>
      <name>Three-digit network</name>
      <gsm>
        <network-id mcc="310" mnc="260"/>
        <balance-check><ussd>#999#</ussd></balance-check>
      </gsm>
    </provider>
  </country>
</serviceproviders>
)";

// Each test gets its own file, made with mkstemp, filled with kDatabase and removed afterwards.
class ProviderBalance : public ::testing::Test {
  protected:
    void SetUp() override {
        char name[] = "/tmp/provider-balance-XXXXXX";
        const int fd = mkstemp(name);
        ASSERT_GE(fd, 0);
        close(fd);
        path = name;
        std::ofstream(path) << kDatabase;
    }
    void TearDown() override { unlink(path.c_str()); }
    std::string path;
};

TEST_F(ProviderBalance, TheProviderOfTheNetworkGivesItsCode) {
    struct Row {
        const char* mcc;
        const char* mnc;
        const char* code;
    };
    // Both codes of First give its code. 262-02 is listed without a code, 262-03 is not listed at
    // all, and an empty country code matches nothing.
    const Row rows[] = {
        {"262", "01", "*100#"}, {"262", "06", "*100#"},  {"262", "02", ""},
        {"262", "03", ""},      {"310", "260", "#999#"}, {"", "01", ""},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(BalanceCheckCode(path, row.mcc, row.mnc), row.code) << row.mcc << row.mnc;
    }
}

// The first three digits are the country. 310260... finds the provider listed under the
// three-digit network 260, while 262021... finds one without a code. The bare five digits and a
// number holding a non-digit give no code here.
TEST_F(ProviderBalance, TheImsiGivesTheHomeNetworkWithTwoOrThreeDigits) {
    EXPECT_EQ(BalanceCheckCodeForImsi(path, "262011234567890"), "*100#");
    EXPECT_EQ(BalanceCheckCodeForImsi(path, "310260123456789"), "#999#");
    EXPECT_EQ(BalanceCheckCodeForImsi(path, "262021234567890"), "");
    EXPECT_EQ(BalanceCheckCodeForImsi(path, "26201"), "");
    EXPECT_EQ(BalanceCheckCodeForImsi(path, "26201x234567890"), "");
}

TEST_F(ProviderBalance, ABrokenOrMissingFileGivesNoCode) {
    // Each ofstream truncates the file, so every call sees only its own text: first a cut-off
    // document, then one with the wrong root element.
    std::ofstream(path) << "<serviceproviders><country><provider><gsm><network-id mcc=\"262\"";
    EXPECT_EQ(BalanceCheckCode(path, "262", "01"), "");
    std::ofstream(path) << "<other><country/></other>";
    EXPECT_EQ(BalanceCheckCode(path, "262", "01"), "");
    EXPECT_EQ(BalanceCheckCode(path + ".missing", "262", "01"), "");
}

// The code is the element's own text: a declared entity refuses the whole
// file, however its reference is hidden.
TEST_F(ProviderBalance, ADocumentThatDeclaresEntitiesGivesNoCode) {
    // A thousand references to a thousand-character entity would expand to a million characters
    // inside the code.
    std::string uses;
    for (int i = 0; i < 1000; ++i) uses += "&big;";
    std::ofstream(path) << "<!DOCTYPE serviceproviders [<!ENTITY big \"" << std::string(1000, '1')
                        << "\">]><serviceproviders><country><provider><gsm>"
                           "<network-id mcc=\"262\" mnc=\"01\"/><balance-check><ussd>*"
                        << uses << "#</ussd></balance-check></gsm></provider></country>"
                        << "</serviceproviders>";
    EXPECT_EQ(BalanceCheckCode(path, "262", "01"), "");
}

TEST(ProviderBalanceDatabase, TheInstalledDatabaseListsTheBalanceCodeOf26201) {
    const std::string path = KtSystemPathText(SystemPath::ProviderDatabase);
    if (access(path.c_str(), R_OK) != 0) {
        // Under CI the database must be installed, so its absence is a failure; elsewhere the test
        // is skipped.
        if (std::getenv("CI") != nullptr) FAIL() << path << " is missing";
        GTEST_SKIP() << path << " is not installed (mobile-broadband-provider-info)";
    }
    EXPECT_EQ(BalanceCheckCode(path, "262", "01"), "*100#");
}

}  // namespace
