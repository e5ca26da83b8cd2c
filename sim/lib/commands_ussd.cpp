// SPDX-License-Identifier: GPL-2.0-or-later
// USSD (27.007 +CUSD): codes and menu answers go to the network's services
// of CardState::Ussd; the reply comes after the OK as "+CUSD: <m>,"<text>",
// <dcs>" in the service's form. Network-initiated messages come from the
// test (CardSimulator::NetworkUssd).
#include "sim/lib/card.h"
#include "sim/lib/card_behaviour.h"
#include "sim/lib/gsm_alphabet.h"
#include "sim/lib/ussd_reply.h"

namespace cardsim {

namespace {

// +CUSD status values for replies: 4 when no service matches a code, 2 when a menu answer matches
// nothing.
constexpr int kNotSupported = 4;
constexpr int kEndedByNetwork = 2;

const char kHexDigits[] = "0123456789ABCDEF";

// Writes one octet as two uppercase hex digits, high nibble first, e.g. 0x3C gives "3C".
void AppendOctet(std::string* hex, unsigned octet) {
    hex->push_back(kHexDigits[(octet >> 4) & 0xF]);
    hex->push_back(kHexDigits[octet & 0xF]);
}

// Septets least significant bit first; 7 spare bits at the end are filled
// with a carriage return, as networks do for USSD.
std::string PackSeptets(std::string septets) {
    // Seven septets fill 49 bits, leaving 7 spare bits in the last of 7 octets; the added CR makes
    // 8 septets that fill those 7 octets exactly.
    if (septets.size() % 8 == 7) septets.push_back('\r');
    std::string hex;
    unsigned accumulator = 0;
    int bits = 0;
    for (char c : septets) {
        // Bits gather in the accumulator and each full octet is emitted: septets 0x31 then 0x32
        // give 0x1931 after two steps, emitting 31, and the 6 bits left, 0x19, come out at the end
        // as "3119".
        accumulator |= (static_cast<unsigned>(c) & 0x7F) << bits;
        bits += 7;
        while (bits >= 8) {
            AppendOctet(&hex, accumulator & 0xFF);
            accumulator >>= 8;
            bits -= 8;
        }
    }
    if (bits > 0) AppendOctet(&hex, accumulator & 0xFF);
    return hex;
}

std::string Ucs2Hex(const std::string& utf8) {
    std::string hex;
    size_t pos = 0;
    while (pos < utf8.size()) {
        char32_t cp = NextCodePoint(utf8, &pos);
        // Code points beyond 16 bits become '?', so each code point gives exactly four hex digits,
        // high octet first.
        if (cp > 0xFFFF) cp = '?';
        AppendOctet(&hex, cp >> 8);
        AppendOctet(&hex, cp & 0xFF);
    }
    return hex;
}

// +CUSD=<n>[,"<text>"[,<dcs>]]
void SendToNetwork(Card& card, const Request& r, Reply& reply) {
    auto p = r.Params();
    int n = 0;
    // The mode must be 0..2 and a text, when present, quoted; anything else is CME error 3.
    if (p.empty() || p.size() > 3 || !ParseInt(p[0], &n) || n > 2 ||
        (p.size() > 1 && !IsQuoted(p[1]))) {
        reply.CmeError(3);
        return;
    }
    Ussd& ussd = card.State().ussd;
    // Mode 2 ends the session by clearing the menu path and leaves presentation unchanged.
    if (n == 2) {
        ussd.menu.clear();
        return;
    }
    ussd.presentation = n;
    if (p.size() < 2) return;
    if (!SimUsable(card, reply)) return;
    const std::string text = Unquote(p[1]);
    ussd.requests.push_back(text);
    // Inside a menu the lookup key is the path joined with "/": menu "*1#" plus answer "2" looks
    // up "*1#/2".
    const std::string key = ussd.menu.empty() ? text : ussd.menu + "/" + text;
    UssdMessage answer;
    auto it = ussd.services.find(key);
    if (it != ussd.services.end()) {
        answer = it->second;
    } else if (!ussd.menu.empty()) {
        answer = {kEndedByNetwork, "Invalid choice.", UssdForm::Text};
    } else {
        answer = {kNotSupported, "", UssdForm::Text};
    }
    // A silent service sends nothing and leaves the menu path as it was.
    if (answer.silent) return;
    // Only status 1 keeps the key as the new menu path; any other answer closes the menu.
    ussd.menu = answer.status == 1 ? key : "";
    // The answer is copied into the callback and printed as an unsolicited line after
    // replyDelayMs.
    card.After(ussd.replyDelayMs, [answer](Card& c) { c.Unsolicited(UssdLine(answer)); });
}

}  // namespace

std::string UssdLine(const UssdMessage& message) {
    std::string line = "+CUSD: " + std::to_string(message.status);
    // Without text, a status other than 0 or 1 is printed alone, e.g. "+CUSD: 4".
    if (message.text.empty() && message.status != 0 && message.status != 1) return line;
    switch (message.form) {
        case UssdForm::Text:
            return line + ",\"" + message.text + "\",15";
        case UssdForm::Packed7bit:
            return line + ",\"" + PackSeptets(Utf8ToGsm(message.text)) + "\",15";
        case UssdForm::Ucs2:
            return line + ",\"" + Ucs2Hex(message.text) + "\",72";
    }
    return line;
}

void RegisterUssdCommands(CommandTable& table) {
    table.Add("+CUSD=*", SendToNetwork);
    table.Add("+CUSD?", [](Card& card, const Request&, Reply& reply) {
        reply.Info("+CUSD: " + std::to_string(card.State().ussd.presentation));
    });
    table.Add("+CUSD=?", [](Card&, const Request&, Reply& reply) { reply.Info("+CUSD: (0-2)"); });
}

}  // namespace cardsim
