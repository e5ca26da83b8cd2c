// SPDX-License-Identifier: GPL-2.0-or-later
// The radio: +CFUN, the air interface (_OAIR) and the bands (_OPBM).
// Switching the radio moves registration (after network.registrationDelayMs).
#include "sim/lib/card.h"
#include "sim/lib/card_behaviour.h"

namespace cardsim {
namespace {

void SetFunctionality(Card& card, const Request& r, Reply& reply) {
    auto p = r.Params();
    int fun = -1;
    // Only 0, 1 and 4 are accepted; a second parameter may be present and is ignored.
    if (p.empty() || p.size() > 2 || !ParseInt(p[0], &fun) || (fun != 0 && fun != 1 && fun != 4)) {
        reply.CmeError(3);
        return;
    }
    card.State().radio.cfun = fun;
    // The new level is stored before the refresh, so registration follows the radio state just
    // set.
    RefreshRegistration(card);
}

void SetAirInterface(Card& card, const Request& r, Reply& reply) {
    auto p = r.Params();
    int value = -1;
    // The value must parse and be no more than 255; it is stored as given.
    if (p.size() != 1 || !ParseInt(p[0], &value) || value > 255) {
        reply.CmeError(3);
        return;
    }
    card.State().radio.oair = value;
    // A changed air interface can change registration, so it is refreshed right after storing the
    // new value.
    RefreshRegistration(card);
}

// _OPBM?  ->  one line per band the card has: EGSM: 1 (bare) or "EGSM",1 (quoted)
void ReadBands(Card& card, const Request&, Reply& reply) {
    const CardState& s = card.State();
    for (const Band& b : s.bands) {
        std::string state = b.enabled ? "1" : "0";
        // An enabled band named EGSM prints "EGSM: 1" in bare form, or "\"EGSM\",1" when
        // bandsQuoted is set.
        reply.Info(s.bandsQuoted ? "\"" + b.name + "\"," + state : b.name + ": " + state);
    }
}

// _OPBM="<band>",<0|1>  or  _OPBM="ANY",1
void SetBand(Card& card, const Request& r, Reply& reply) {
    auto p = r.Params();
    int on = -1;
    if (p.size() != 2 || !IsQuoted(p[0]) || !ParseInt(p[1], &on) || on > 1) {
        reply.CmeError(3);
        return;
    }
    std::string name = Unquote(p[0]);
    std::vector<Band>& bands = card.State().bands;
    if (name == "ANY") {
        // "ANY" can only enable, so "ANY",0 is error 3; "ANY",1 switches every band on.
        if (on != 1) {
            reply.CmeError(3);
            return;
        }
        for (Band& b : bands) b.enabled = true;
        return;
    }
    for (Band& b : bands) {
        // Names are compared exactly. Only the first band with that name is changed, and the loop
        // stops there.
        if (b.name != name) continue;
        b.enabled = on == 1;
        return;
    }
    reply.CmeError(4);  // a band this card does not have
}

}  // namespace

void RegisterRadioCommands(CommandTable& table) {
    table.Add("+CFUN?", [](Card& card, const Request&, Reply& reply) {
        reply.Info("+CFUN: " + std::to_string(card.State().radio.cfun));
    });
    table.Add("+CFUN=*", SetFunctionality);
    table.Add("+CFUN=?",
              [](Card&, const Request&, Reply& reply) { reply.Info("+CFUN: (0,1,4),(0)"); });
    table.Add("_OAIR?", [](Card& card, const Request&, Reply& reply) {
        reply.Info("_OAIR: " + std::to_string(card.State().radio.oair));
    });
    table.Add("_OAIR=*", SetAirInterface);
    table.Add("_OPBM?", ReadBands);
    table.Add("_OPBM=*", SetBand);
}

}  // namespace cardsim
