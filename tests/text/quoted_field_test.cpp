// SPDX-License-Identifier: GPL-2.0-or-later
// No command ever carries a control byte between quotes: every character of
// each locale, put in a quoted field, reaches the card as a printable GSM
// code or not at all, and a line ends the quoted state where the card ends
// it.
#include "kite/text/quoted_field.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kite/text/gsm_charset.h"
#include "kite/text/host_text.h"
#include "kite/text/quoted_text.h"
#include "support/locale_guard.h"

namespace {

std::string Convert(const std::string& command) {
    char out[256];
    int inQuotes = 0;
    const int n = GSM::ConvertCommandText(command.c_str(), out, sizeof out, &inQuotes);
    return std::string(out, n);
}

// The first byte the card finds between quotes below 0x20 or above 0x7F,
// reading the bytes as it does: a quote toggles, a CR ends the line. -1
// when none.
int FirstBadQuotedByte(const std::string& sent) {
    bool quoted = false;
    for (const char c : sent) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == '\r') quoted = false;
        if (byte == '"') quoted = !quoted;
        if (quoted && (byte < 0x20 || byte > 0x7F)) return byte;
    }
    return -1;
}

// Each character alone, between letters and before a second field.
std::vector<std::string> CommandsWith(const std::string& c) {
    return {"AT+X=\"" + c + "\"", "AT+X=\"a" + c + "b\"," + c + ",\"" + c + c + "\""};
}

// The host texts of every character of the locale: each byte in a
// single-byte locale; in UTF-8 the code points of the first planes' Latin,
// Greek and sign blocks, and every byte that begins no character.
std::vector<std::string> EveryCharacter(bool utf8) {
    std::vector<std::string> texts;
    if (!utf8) {
        for (int b = 1; b < 256; ++b) texts.emplace_back(1, static_cast<char>(b));
        return texts;
    }
    const std::vector<std::pair<int, int>> ranges = {{0x01, 0x7F}, {0x80, 0x3FF}, {0x2000, 0x20FF}};
    for (const auto& range : ranges) {
        for (int u = range.first; u <= range.second; ++u) {
            char form[kMaxHostCharBytes + 1] = {};
            const int n = UnicodeToHostText(u, form);
            if (n > 0) texts.emplace_back(form, n);
        }
    }
    for (int b = 0x80; b < 256; ++b) texts.emplace_back(1, static_cast<char>(b));
    return texts;
}

TEST(QuotedField, NoCommandCarriesAControlByteBetweenQuotes) {
    const struct {
        const char* locale;
        bool utf8;
    } locales[] = {{"C", false}, {kLatin9Locale, false}, {kUtf8Locale, true}};
    for (const auto& locale : locales) {
        LocaleGuard guard(locale.locale);
        REQUIRE_LOCALE(guard, locale.locale);
        int kept = 0;
        for (const std::string& c : EveryCharacter(locale.utf8)) {
            for (const std::string& command : CommandsWith(c)) {
                const std::string sent = Convert(command);
                EXPECT_EQ(FirstBadQuotedByte(sent), -1)
                    << locale.locale << ": " << ::testing::PrintToString(command);
            }
            // A character the field can carry goes out as its code.
            const HostChar host = NextHostChar(c.data(), c.size());
            const int code = host.valid ? QuotedFieldCode(host.unicode) : -1;
            if (code >= 0 && c != "\"") {
                ++kept;
                EXPECT_EQ(Convert("AT+X=\"" + c + "\""),
                          "AT+X=\"" + std::string(1, static_cast<char>(code)) + "\"")
                    << locale.locale << ": " << ::testing::PrintToString(c);
            }
        }
        // Letters, digits and signs of the alphabet stay.
        EXPECT_GE(kept, 70) << locale.locale;
    }
}

TEST(QuotedField, CharactersTheCardWouldActOnAreLeftOut) {
    LocaleGuard guard(kUtf8Locale);
    REQUIRE_LOCALE(guard, kUtf8Locale);
    const struct {
        const char* what;
        std::string command;
        std::string sent;
    } rows[] = {
        // "ò" is GSM 0x08, a backspace to a card that edits its line.
        {"backspace letter", "AT+CUSD=1,\"ò;+CFUN=0;D\",15", "AT+CUSD=1,\";+CFUN=0;D\",15"},
        // "@" is 0x00, "_" 0x11, "^" and "{" need the escape.
        {"NUL, DC1 and escapes", "AT+CGDCONT=1,\"IP\",\"x@y_z^{\"", "AT+CGDCONT=1,\"IP\",\"xyz\""},
        {"letters with low codes", "AT+X=\"Grüße, café, $5\"",
         "AT+X=\"Gr\x7E"
         "e, caf, 5\""},
        {"Greek capitals", "AT+X=\"ΔΣA\"", "AT+X=\"A\""},
        {"printable codes stay", "AT+X=\"Äpfel ¿ñ? 1#*\"", "AT+X=\"\x5Bpfel \x60\x7D? 1#*\""},
        // Outside quotes bytes pass as they are.
        {"outside quotes", "AT+X=@,\"@\"", "AT+X=@,\"\""},
        // A CR ends the line and the quoted state with it: the next
        // command's text is not taken as quoted.
        {"unclosed quote ends at CR", "AT+X=\"a\r", "AT+X=\"a\r"},
        {"line feed between quotes", "AT+X=\"a\nb\"\n", "AT+X=\"ab\"\n"},
    };
    for (const auto& row : rows) EXPECT_EQ(Convert(row.command), row.sent) << row.what;
}

}  // namespace
