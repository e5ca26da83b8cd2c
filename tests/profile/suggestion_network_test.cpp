// SPDX-License-Identifier: GPL-2.0-or-later
// The network an APN suggestion looks up: the SIM's from its IMSI, the
// registered one's when the IMSI cannot be read, none without a code.
#include "profile/suggestion_network.h"

#include <gtest/gtest.h>

namespace {

// A reader that answers text, or fails when text is null; counts its calls.
CodeReader Reader(const char* text, int* calls) {
    return [text, calls](std::string* out) {
        ++*calls;
        if (text == nullptr) return false;
        *out = text;
        return true;
    };
}

TEST(SuggestionNetwork, KeyChoice) {
    struct Case {
        const char* what;
        const char* imsi;  // null: unreadable
        const char* code;  // null: unreadable
        NetworkSource source;
        const char* mcc;
        const char* rest;
        const char* label;
        int codeAsked;
    };
    const Case cases[] = {
        {"IMSI read", "262019876543210", "00101", NetworkSource::Sim, "262", "019876543210",
         "262-01", 0},
        {"locked SIM: the registered network", nullptr, "00101", NetworkSource::Registered, "001",
         "01", "001-01", 1},
        {"three-digit network code", nullptr, "310260", NetworkSource::Registered, "310", "260",
         "310-260", 1},
        {"IMSI answer that is no code", "SIM PIN", "26201", NetworkSource::Registered, "262", "01",
         "262-01", 1},
        {"empty IMSI", "", "26202", NetworkSource::Registered, "262", "02", "262-02", 1},
        {"neither readable", nullptr, nullptr, NetworkSource::None, "", "", "", 1},
        {"not registered", nullptr, "", NetworkSource::None, "", "", "", 1},
        {"code too short", nullptr, "2620", NetworkSource::None, "", "", "", 1},
        {"code longer than MCC and MNC", nullptr, "2620112", NetworkSource::None, "", "", "", 1},
        {"code that is no number", nullptr, "26x01", NetworkSource::None, "", "", "", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int imsiAsked = 0;
        int codeAsked = 0;
        const SuggestionNetwork chosen =
            ChooseSuggestionNetwork(Reader(c.imsi, &imsiAsked), Reader(c.code, &codeAsked));
        EXPECT_EQ(chosen.source, c.source);
        EXPECT_EQ(chosen.network.valid, c.source != NetworkSource::None);
        EXPECT_EQ(chosen.network.mcc, c.mcc);
        EXPECT_EQ(chosen.network.rest, c.rest);
        EXPECT_EQ(NetworkLabel(chosen), c.label);
        EXPECT_EQ(imsiAsked, 1);
        EXPECT_EQ(codeAsked, c.codeAsked);
    }
}

// The key a registered network gives finds its providers as an IMSI would.
TEST(SuggestionNetwork, RegisteredCodeFindsTheProvider) {
    const char document[] = R"(<?xml version="1.0"?>
<serviceproviders format="2.0"><country code="xx"><provider><name>Test</name>
<gsm><network-id mcc="001" mnc="01"/><apn value="test.web"/></gsm>
</provider></country></serviceproviders>)";
    int calls = 0;
    const SuggestionNetwork chosen =
        ChooseSuggestionNetwork(Reader(nullptr, &calls), Reader("00101", &calls));
    std::string problem;
    const auto found = FindApnsInDocument(document, chosen.network, &problem);
    ASSERT_EQ(found.size(), 1u) << problem;
    EXPECT_EQ(found[0].apn, "test.web");
}

}  // namespace
