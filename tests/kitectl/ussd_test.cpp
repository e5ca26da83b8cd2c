// SPDX-License-Identifier: GPL-2.0-or-later
// ussd: a balance query, a menu answered across separate runs, a cancel,
// and codes refused before the card is asked.
#include <gtest/gtest.h>

#include "kitectl/kitectl_fixture.h"
#include "kitectl/kitectl_locale.h"
#include "support/locale_guard.h"

namespace {

// An empty subclass gives these tests their own suite name.
class KitectlUssd : public KitectlTest {};

TEST_F(KitectlUssd, BalanceQueryAndAMenuAnsweredStepByStep) {
    HoldCard();
    const KitectlResult balance = Run({"ussd", "*100#"});
    ASSERT_EQ(balance.status, 0) << balance.err;
    EXPECT_EQ(balance.out, "Your balance is 12.34 EUR.\n");

    const KitectlResult menu = Run({"--json", "ussd", "*110#"});
    ASSERT_EQ(menu.status, 0) << menu.err;
    EXPECT_TRUE(Contains(menu.out, "\"status\":\"menu\"")) << menu.out;
    EXPECT_TRUE(Contains(menu.out, "1 Balance\\n2 Data packs")) << menu.out;

    // Each Run is a separate kitectl process, so the open menu is held on the card's side and the
    // reply is sent as bare text.
    const KitectlResult sub = Run({"ussd", "reply", "2"});
    ASSERT_EQ(sub.status, 0) << sub.err;
    EXPECT_TRUE(Contains(sub.out, "1 Buy 1 GB for 5 EUR\n2 Back\n")) << sub.out;
    // When a menu is still open, the plain-text output ends with a hint that names the reply
    // command.
    EXPECT_TRUE(Contains(sub.out, "kitectl ussd reply TEXT")) << sub.out;

    const KitectlResult booked = Run({"ussd", "reply", "1"});
    ASSERT_EQ(booked.status, 0) << booked.err;
    EXPECT_EQ(booked.out, "1 GB booked. Thank you!\n");

    ASSERT_EQ(Run({"ussd", "*110#"}).status, 0);
    // Opening *110# again and then cancelling leaves the card with no menu; the cancel itself is
    // not recorded as a request.
    EXPECT_EQ(Run({"ussd", "cancel"}).out, "USSD session ended.\n");
    EXPECT_TRUE(sim.Snapshot().ussd.menu.empty());
    // The card recorded each code and each reply, in order: *100#, *110#, 2, 1, *110#.
    EXPECT_EQ(sim.Snapshot().ussd.requests,
              (std::vector<std::string>{"*100#", "*110#", "2", "1", "*110#"}));
}

TEST_F(KitectlUssd, WhatIsNotACodeNeverReachesTheCard) {
    for (const char* bad : {"*100#;+CFUN=0", "abc", "*100 #"}) {
        const KitectlResult result = Run({"ussd", bad});
        EXPECT_EQ(result.status, 2) << bad;
        EXPECT_TRUE(Contains(result.err, "is not a USSD code")) << result.err;
    }
    // A reply of 161 characters is refused with status 2.
    const KitectlResult reply = Run({"ussd", "reply", std::string(161, 'x')});
    EXPECT_EQ(reply.status, 2);
    // "ò" is GSM 0x08, a backspace to the card; "@" 0x00, "{" an escape.
    KitectlLocale utf8(kUtf8Locale);
    REQUIRE_LOCALE(utf8, kUtf8Locale);
    for (const char* bad : {"ò;+CFUN=0;D", "x@y", "{1}"}) {
        const KitectlResult refused = Run({"ussd", "reply", bad});
        EXPECT_EQ(refused.status, 2) << bad;
        EXPECT_TRUE(Contains(refused.err, "the answer holds a character the network cannot take"))
            << refused.err;
    }
    // None of the refused codes or answers reached the card.
    EXPECT_TRUE(sim.Snapshot().ussd.requests.empty());
}

}  // namespace
