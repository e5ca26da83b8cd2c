// SPDX-License-Identifier: GPL-2.0-or-later
// The SIM: PIN and PUK (+CPIN), the PIN lock (+CLCK "SC"), PIN change (+CPWD),
// the retry counters (_OERCN), IMSI, ICCID (+CRSM), own number, and the SIM
// status and release commands (_OBLS, _OSUDL, _OSRLS).
#include "sim/lib/card.h"
#include "sim/lib/card_behaviour.h"

namespace cardsim {
namespace {

constexpr int kPinAttempts = 3;
constexpr int kPukAttempts = 10;

bool ValidPin(const std::string& pin) {
    if (pin.size() < 4 || pin.size() > 8) return false;
    for (char c : pin) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

// A wrong PIN costs an attempt; the last one turns the SIM to "SIM PUK".
void WrongPin(SimCard& sim, Reply& reply) {
    if (sim.pinAttempts > 0) --sim.pinAttempts;
    reply.CmeError(16);
}

void PinAccepted(Card& card) {
    SimCard& sim = card.State().sim;
    sim.pinAttempts = kPinAttempts;
    sim.unlocked = true;
    RefreshRegistration(card);
}

// +CPIN?  ->  +CPIN: READY | SIM PIN | SIM PUK
void ReadPin(Card& card, const Request&, Reply& reply) {
    SimCard& sim = card.State().sim;
    if (!SimUsable(card, reply, false)) {
        if (sim.inserted && sim.notReadyQueries > 0) --sim.notReadyQueries;
        return;
    }
    std::string text = sim.PinText();
    if (text.empty()) {
        reply.CmeError(13);  // PUK attempts used up: the SIM is blocked for good
        return;
    }
    reply.Info("+CPIN: " + text);
}

// +CPIN="<pin>"  or  +CPIN="<puk>","<new pin>"
void EnterPin(Card& card, const Request& r, Reply& reply) {
    if (!SimUsable(card, reply, false)) return;
    SimCard& sim = card.State().sim;
    auto p = r.Params();
    if (p.empty() || p.size() > 2) {
        reply.CmeError(3);
        return;
    }
    std::string text = sim.PinText();
    if (text == "READY") {
        reply.CmeError(3);  // nothing to unlock
    } else if (text == "SIM PIN") {
        if (Unquote(p[0]) != sim.pin) {
            WrongPin(sim, reply);
            return;
        }
        PinAccepted(card);
    } else if (text == "SIM PUK") {
        if (p.size() != 2) {
            reply.CmeError(12);
            return;
        }
        if (Unquote(p[0]) != sim.puk) {
            if (sim.pukAttempts > 0) --sim.pukAttempts;
            reply.CmeError(16);
            return;
        }
        if (!ValidPin(Unquote(p[1]))) {
            reply.CmeError(3);
            return;
        }
        sim.pin = Unquote(p[1]);
        sim.pukAttempts = kPukAttempts;
        PinAccepted(card);
    } else {
        reply.CmeError(13);
    }
}

// +CLCK="SC",<mode>[,"<pin>"]: 0 unlock, 1 lock, 2 query ("+CLCK: <status>")
void Lock(Card& card, const Request& r, Reply& reply) {
    auto p = r.Params();
    int mode = -1;
    if (p.size() < 2 || !ParseInt(p[1], &mode) || mode > 2) {
        reply.CmeError(3);
        return;
    }
    if (Unquote(p[0]) != "SC") {
        reply.CmeError(4);
        return;
    }
    SimCard& sim = card.State().sim;
    if (mode == 2) {
        if (!SimUsable(card, reply, false)) return;
        reply.Info(std::string("+CLCK: ") + (sim.pinLock ? "1" : "0"));
        return;
    }
    if (!SimUsable(card, reply)) return;
    if (p.size() < 3 || Unquote(p[2]) != sim.pin) {
        WrongPin(sim, reply);
        return;
    }
    sim.pinAttempts = kPinAttempts;
    sim.pinLock = mode == 1;
}

// +CPWD="SC","<old>","<new>"
void ChangePin(Card& card, const Request& r, Reply& reply) {
    auto p = r.Params();
    if (p.size() != 3) {
        reply.CmeError(3);
        return;
    }
    if (Unquote(p[0]) != "SC") {
        reply.CmeError(4);
        return;
    }
    if (!SimUsable(card, reply)) return;
    SimCard& sim = card.State().sim;
    if (!sim.pinLock) {
        reply.CmeError(3);  // a PIN that is not asked for cannot be changed
        return;
    }
    if (Unquote(p[1]) != sim.pin) {
        WrongPin(sim, reply);
        return;
    }
    if (!ValidPin(Unquote(p[2]))) {
        reply.CmeError(3);
        return;
    }
    sim.pin = Unquote(p[2]);
    sim.pinAttempts = kPinAttempts;
}

// _OERCN?  ->  _OERCN: <PIN attempts left>, <PUK attempts left>
void RetryCounters(Card& card, const Request&, Reply& reply) {
    if (!SimUsable(card, reply, false)) return;
    SimCard& sim = card.State().sim;
    reply.Info("_OERCN: " + std::to_string(sim.pinAttempts) + ", " +
               std::to_string(sim.pukAttempts));
}

void Imsi(Card& card, const Request&, Reply& reply) {
    if (SimUsable(card, reply)) reply.Info(card.State().sim.imsi);
}

// +CRSM=176,12258,0,0,10 reads EF ICCID: BCD with the digits of each byte swapped.
void RestrictedSimAccess(Card& card, const Request& r, Reply& reply) {
    if (!SimUsable(card, reply, false)) return;
    auto p = r.Params();
    int command = 0;
    int file = 0;
    if (p.size() < 2 || !ParseInt(p[0], &command) || !ParseInt(p[1], &file)) {
        reply.CmeError(3);
        return;
    }
    if (command != 176 || file != 12258) {
        reply.Info("+CRSM: 106,130,\"\"");  // file not found
        return;
    }
    std::string digits = card.State().sim.iccid;
    while (digits.size() < 20) digits.push_back('F');
    std::string swapped;
    for (size_t i = 0; i + 1 < digits.size(); i += 2) {
        swapped.push_back(digits[i + 1]);
        swapped.push_back(digits[i]);
    }
    reply.Info("+CRSM: 144,0,\"" + swapped + "\"");
}

void OwnNumber(Card& card, const Request&, Reply& reply) {
    if (!SimUsable(card, reply)) return;
    const std::string& number = card.State().sim.ownNumber;
    if (number.empty()) return;
    reply.Info("+CNUM: \"Own number\",\"" + number + "\"," + (number[0] == '+' ? "145" : "129"));
}

// _OBLS  ->  _OBLS: <SIM initialised>,<messages ready>,<phone book ready>
void SimStatus(Card& card, const Request&, Reply& reply) {
    const SimCard& sim = card.State().sim;
    if (!sim.obls.empty()) {
        reply.Info("_OBLS: " + sim.obls);
        return;
    }
    const char* ready = sim.Ready() ? "1" : "0";
    reply.Info(std::string("_OBLS: ") + ready + "," + ready + "," + ready);
}

}  // namespace

void RegisterSimCommands(CommandTable& table) {
    table.Add("+CPIN?", ReadPin);
    table.Add("+CPIN=?", [](Card&, const Request&, Reply&) {});
    table.Add("+CPIN=*", EnterPin);
    table.Add("+CLCK=*", Lock);
    table.Add("+CLCK=?",
              [](Card&, const Request&, Reply& reply) { reply.Info("+CLCK: (\"SC\")"); });
    table.Add("+CPWD=*", ChangePin);
    table.Add("+CPWD=?",
              [](Card&, const Request&, Reply& reply) { reply.Info("+CPWD: (\"SC\",8)"); });
    table.Add("_OERCN?", RetryCounters);
    table.Add("+CIMI", Imsi);
    table.Add("+CRSM=*", RestrictedSimAccess);
    table.Add("+CNUM", OwnNumber);
    table.Add("_OBLS", SimStatus);
    table.Add("_OSUDL", [](Card&, const Request&, Reply&) {});
    table.Add("_OSRLS", [](Card& card, const Request&, Reply& reply) {
        reply.Info("_OSRLS: " + std::to_string(card.State().sim.osrls));
    });
}

}  // namespace cardsim
