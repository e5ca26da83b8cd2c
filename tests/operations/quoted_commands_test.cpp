// SPDX-License-Identifier: GPL-2.0-or-later
// Whatever a caller hands the library, no command reaches the card with a
// byte below 0x20 between quotes: the card would act on it (0x08 is a
// backspace to a card that edits its line, 0x1B an escape). Each row is a
// public call with hostile text; the card's transcript, turned back into
// the bytes that came over the line, is read as the card reads it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "kite/kite.h"
#include "network_card_fixture.h"
#include "sim/lib/gsm_alphabet.h"
#include "support/locale_guard.h"

namespace {

class QuotedCommands : public RegisteredCard {};

// The first byte below 0x20 the card finds between quotes in a line, -1
// when none.
int FirstControlBetweenQuotes(const std::string& line) {
    bool quoted = false;
    for (const char c : line) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == '"') quoted = !quoted;
        if (quoted && byte < 0x20) return byte;
    }
    return -1;
}

TEST_F(QuotedCommands, NoCommandCarriesAControlByteBetweenQuotes) {
    LocaleGuard guard(kUtf8Locale);
    REQUIRE_LOCALE(guard, kUtf8Locale);
    ASSERT_TRUE(BringUp());
    UssdReply reply = {};
    const struct {
        const char* what;
        std::function<KtResult()> call;
        const char* sent;  // the command that reached the card, or the pattern of the
                           // refused one that must not have
        bool accepted;
    } rows[] = {
        // GSM 0x00, 0x11 and two escape pairs: no name a network knows.
        {"context APN with signs", [] { return KtSetPdpContext(2, "x@y_z^{"); }, "+CGDCONT=2*",
         false},
        {"raw command with a backspace letter",
         [] { return KtSendAtCommand("AT+CGDCONT=3,\"IP\",\"ò;+CFUN=0;D\"", 2000, nullptr, 0); },
         "AT+CGDCONT=3,\"IP\",\";+CFUN=0;D\"", true},
        {"raw command with letters of low codes",
         [] { return KtSendAtCommand("AT+CGDCONT=4,\"IP\",\"Grüße, café\"", 2000, nullptr, 0); },
         "AT+CGDCONT=4,\"IP\",\"Grüe, caf\"", true},
        {"raw command with an unclosed quote",
         [] { return KtSendAtCommand("AT+CGDCONT=5,\"IP\",\"ΔΣ€", 2000, nullptr, 0); },
         "AT+CGDCONT=5,\"IP\",\"", true},
        {"USSD answer with a backspace letter",
         [&reply] { return KtAnswerUssd("ò;+CFUN=0;D", &reply); }, "+CUSD*", false},
        {"USSD answer with an escape", [&reply] { return KtAnswerUssd("{1}", &reply); }, "+CUSD*",
         false},
        // The other quoted fields take digits only.
        {"network code", [] { return KtSelectNetworkByCode(1, "262\b02", 0); }, "+COPS=*", false},
        {"PIN", [] { return KtEnterPin("12@4"); }, "+CPIN=*", false},
        {"new PIN", [] { return KtChangePin("1234", "5\x1b[8"); }, "+CPWD=*", false},
        {"lock PIN", [] { return KtSetPinLock(1, "123_"); }, "+CLCK=*", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        Mark();
        row.call();
        // A plain command after each row: its echo and answer mean the
        // row's own command has been read.
        ASSERT_TRUE(Raw("AT"));
        EXPECT_EQ(SentSinceMark(row.sent), row.accepted ? 1 : 0);
    }
    for (const cardsim::TranscriptEntry& entry : sim.Transcript()) {
        const std::string wire = cardsim::QuotedUtf8ToGsm(entry.text);
        EXPECT_EQ(FirstControlBetweenQuotes(wire), -1) << ::testing::PrintToString(entry.text);
    }
}

}  // namespace
