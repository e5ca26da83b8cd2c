// SPDX-License-Identifier: GPL-2.0-or-later
// Voice calls: caller identification (+CLIP), dialling (ATD), answering (ATA)
// and hanging up (ATH, +CHUP). Incoming calls and the far end's answer come
// from the test (CardSimulator::IncomingCall, RemoteHangUp) or from the dial
// outcome set in the card's state.
#include "sim/lib/card.h"
#include "sim/lib/card_behaviour.h"

namespace cardsim {
namespace {

constexpr int kIdle = 0;
constexpr int kDialling = 1;
constexpr int kConnected = 3;

// ATD<number>;  (the ';' makes it a voice call)
void Dial(Card& card, const Request& r, Reply& reply) {
    CardState& s = card.State();
    std::string number = r.command.substr(1);
    // Refusals come as +CME ERROR rather than a bare NO CARRIER, which a host
    // that reads NO CARRIER as a report would never see as the command's end.
    if (number.size() < 2 || number.back() != ';' || !s.identity.voice) {
        reply.CmeError(4);  // data calls, or no voice on this card
        return;
    }
    if (!(s.network.csStat == 1 || s.network.csStat == 5)) {
        reply.CmeError(30);
        return;
    }
    if (s.voice.state != kIdle) {
        reply.CmeError(3);
        return;
    }
    s.voice.state = kDialling;
    s.voice.dialled = number.substr(0, number.size() - 1);
    card.After(s.voice.dialProgressMs, [](Card& c) {
        Voice& v = c.State().voice;
        if (v.state != kDialling) return;
        switch (v.dialOutcome) {
            case DialOutcome::Answered:
                v.state = kConnected;
                break;
            case DialOutcome::Busy:
                v.state = kIdle;
                c.Unsolicited("BUSY");
                break;
            case DialOutcome::NoAnswer:
                v.state = kIdle;
                c.Unsolicited("NO CARRIER");
                break;
        }
    });
}

void Answer(Card& card, const Request&, Reply& reply) {
    Voice& v = card.State().voice;
    if (v.state != 2) {
        reply.Error();
        return;
    }
    v.state = kConnected;
}

void HangUp(Card& card, const Request&, Reply&) {
    card.State().voice.state = kIdle;
}

}  // namespace

void RegisterVoiceCommands(CommandTable& table) {
    table.Add("+CLIP=*", [](Card& card, const Request& r, Reply& reply) {
        auto p = r.Params();
        int v = 0;
        if (p.size() != 1 || !ParseInt(p[0], &v) || v > 1) {
            reply.CmeError(3);
            return;
        }
        card.State().session.clip = v == 1;
    });
    table.Add("+CLIP?", [](Card& card, const Request&, Reply& reply) {
        reply.Info(std::string("+CLIP: ") + (card.State().session.clip ? "1" : "0") + ",1");
    });
    table.Add("D*", Dial);
    table.Add("A", Answer);
    table.Add("H", HangUp);
    table.Add("H0", HangUp);
    table.Add("+CHUP", HangUp);
}

}  // namespace cardsim
