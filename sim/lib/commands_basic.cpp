// SPDX-License-Identifier: GPL-2.0-or-later
// Basic settings of the command interface: echo, result form, reset, error
// reporting (+CMEE) and the character set for quoted text (+CSCS).
#include "sim/lib/card.h"

namespace cardsim {
namespace {

// Registered for "E", "E0" and "E1". Only the exact command "E1" turns echo on, so the other two
// both switch it off.
void SetEcho(Card& card, const Request& r, Reply& reply) {
    // "E" alone means E0 (V.250).
    card.State().session.echo = r.command == "E1";
}

void ResetSession(Card& card, const Request&, Reply&) {
    // Assigning a default-built SessionSettings resets every session field at once. That includes
    // the +CREG/+CGREG modes, the +COPS format and the report flags that the network and packet
    // commands read.
    card.State().session = SessionSettings();
}

// Used for settings the card already has (V1, Q0): the command succeeds and changes nothing.
void AcceptQuietly(Card&, const Request&, Reply&) {}

void SetCmee(Card& card, const Request& r, Reply& reply) {
    auto p = r.Params();
    int mode = 0;
    // No parameter keeps mode 0, so "+CMEE=" switches verbose errors off. "+CMEE=3" or two
    // parameters fail with error 4 and leave the stored mode as it was.
    if (p.size() > 1 || (p.size() == 1 && (!ParseInt(p[0], &mode) || mode > 2))) {
        reply.CmeError(4);
        return;
    }
    card.State().session.cmee = mode;
}

void ReadCmee(Card& card, const Request&, Reply& reply) {
    reply.Info("+CMEE: " + std::to_string(card.State().session.cmee));
}

void SetCscs(Card& card, const Request& r, Reply& reply) {
    auto p = r.Params();
    if (p.size() != 1 || !IsQuoted(p[0])) {
        reply.CmeError(4);
        return;
    }
    std::string charset = Unquote(p[0]);
    // The comparison is exact, so "gsm" in lower case is rejected with error 4.
    if (charset != "GSM" && charset != "IRA") {
        reply.CmeError(4);
        return;
    }
    card.State().session.charset = charset;
}

void ReadCscs(Card& card, const Request&, Reply& reply) {
    reply.Info("+CSCS: \"" + card.State().session.charset + "\"");
}

}  // namespace

void RegisterBasicCommands(CommandTable& table) {
    table.Add("E", SetEcho);
    table.Add("E0", SetEcho);
    table.Add("E1", SetEcho);
    table.Add("V1", AcceptQuietly);  // verbose results are all this card speaks
    // Numeric result codes (V0, or a bare V taken as V0) are refused because the card answers only
    // in verbose form.
    table.Add("V", [](Card&, const Request&, Reply& reply) { reply.Error(); });
    table.Add("V0", [](Card&, const Request&, Reply& reply) { reply.Error(); });
    table.Add("Q0", AcceptQuietly);
    table.Add("Z", ResetSession);
    table.Add("Z0", ResetSession);
    table.Add("&F", ResetSession);
    table.Add("&F0", ResetSession);
    table.Add("+CMEE=*", SetCmee);
    table.Add("+CMEE?", ReadCmee);
    table.Add("+CMEE=?", [](Card&, const Request&, Reply& reply) { reply.Info("+CMEE: (0-2)"); });
    table.Add("+CSCS=*", SetCscs);
    table.Add("+CSCS?", ReadCscs);
    table.Add("+CSCS=?",
              [](Card&, const Request&, Reply& reply) { reply.Info("+CSCS: (\"IRA\",\"GSM\")"); });
}

}  // namespace cardsim
