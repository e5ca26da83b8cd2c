// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/lib/card_behaviour.h"

namespace cardsim {
namespace {

// Status 1 is what TargetStat gives when registered without roaming and 5 when roaming, so both
// count as registered here, in the reports and when deciding whether to drop the WAN call.
bool IsRegistered(int stat) {
    return stat == 1 || stat == 5;
}

// Where registration should end up with the SIM, radio and network as they are.
int TargetStat(const CardState& s) {
    // The order of checks sets precedence: radio off, SIM not ready or copsMode 2 give 0 before
    // anything else, and a denial (3) wins over missing coverage (2).
    if (!s.radio.On() || !s.sim.Ready() || s.network.copsMode == 2) return 0;
    if (s.network.denied) return 3;
    if (!s.network.coverage) return 2;
    return s.network.roaming ? 5 : 1;
}

void ApplyStat(Card& card, int cs) {
    CardState& s = card.State();
    Network& net = s.network;
    // Packet status follows circuit status except when registered without packetAttach: cs 5 with
    // packetAttach off gives ps 0, while cs 2 gives ps 2 either way.
    int ps = IsRegistered(cs) && !net.packetAttach ? 0 : cs;
    // Taken before psStat changes, so the technology, cell, signal and antenna reports fire only
    // on the step into registration, not on every refresh while registered.
    bool psWasRegistered = IsRegistered(net.psStat);
    // Reports go out only when the value changes, so repeated refreshes towards the same target
    // stay silent.
    if (cs != net.csStat) {
        net.csStat = cs;
        if (s.session.cregMode > 0) {
            card.Unsolicited(RegistrationReport("+CREG: ", s.session.cregMode, cs, net));
        }
    }
    if (ps != net.psStat) {
        net.psStat = ps;
        if (s.session.cgregMode > 0) {
            card.Unsolicited(RegistrationReport("+CGREG: ", s.session.cgregMode, ps, net));
        }
    }
    if (IsRegistered(net.psStat) && !psWasRegistered) {
        ReportTechnology(card);
        ReportCellType(card);
        ReportSignal(card);
        ReportAntenna(card);
    }
    // Losing packet registration ends any WAN call; DropWanCall itself sends "_OGACT: 1,0" only if
    // the call was up.
    if (!IsRegistered(net.psStat) && s.wan.state != 0) DropWanCall(card);
}

}  // namespace

std::string SimCard::PinText() const {
    // A forced text overrides everything; otherwise exhausted PUK attempts give "", which
    // SimUsable turns into error 13.
    if (!forcedPinText.empty()) return forcedPinText;
    if (pukAttempts <= 0) return "";
    if (pinAttempts <= 0) return "SIM PUK";
    if (!unlocked) return "SIM PIN";
    return "READY";
}

std::string RegistrationReport(const char* prefix, int mode, int stat, const Network& net) {
    std::string text = prefix + std::to_string(stat);
    // Only mode 2 with a registered stat adds the area and cell: mode 2, stat 1 gives +CREG:
    // 1,"<lac>","<cellId>", while stat 2 gives just +CREG: 2.
    if (mode == 2 && IsRegistered(stat)) text += ",\"" + net.lac + "\",\"" + net.cellId + "\"";
    return text;
}

void StartSession(Card& card) {
    CardState& s = card.State();
    s.session = SessionSettings();
    s.sim.unlocked = !s.sim.pinLock;  // a SIM without its lock is open from power-on
    // Clearing both statuses makes the following refresh see any registration as a change, so its
    // reports are sent again in the new session.
    s.network.csStat = 0;
    s.network.psStat = 0;
    s.wan.state = 0;
    s.voice.state = 0;
    RefreshRegistration(card);
}

void RefreshRegistration(Card& card) {
    CardState& s = card.State();
    int target = TargetStat(s);
    int delay = s.network.registrationDelayMs;
    // Goes straight to the target when it is not a registration, when already registered (a
    // roaming change 1 to 5 is immediate) or when no delay is set.
    if (!IsRegistered(target) || IsRegistered(s.network.csStat) || delay <= 0) {
        ApplyStat(card, target);
        return;
    }
    // Searching first, registered later, unless something changed meanwhile.
    ApplyStat(card, 2);
    card.Schedule(delay, [](Card& c) {
        int now = TargetStat(c.State());
        // When the timer fires the target is worked out again: it is applied if now registered or
        // if it differs from csStat. If coverage was lost meanwhile, both are 2 and nothing is
        // sent.
        if (IsRegistered(now) || now != c.State().network.csStat) ApplyStat(c, now);
    });
}

bool SimUsable(Card& card, Reply& reply, bool needsPin) {
    SimCard& sim = card.State().sim;
    if (!sim.inserted) {
        reply.CmeError(10);
        return false;
    }
    if (sim.notReadyQueries > 0) {
        reply.CmeError(522);
        return false;
    }
    if (!needsPin) return true;
    std::string text = sim.PinText();
    if (text == "READY") return true;
    // Any text other than the two prompts, including the "" of exhausted PUK attempts, maps to 13.
    reply.CmeError(text == "SIM PIN" ? 11 : text == "SIM PUK" ? 12 : 13);
    return false;
}

void ReportSignal(Card& card) {
    CardState& s = card.State();
    std::string values = std::to_string(s.network.rssi) + "," + std::to_string(s.network.ber);
    if (s.session.osigqReports) card.Unsolicited("_OSIGQ: " + values);
    if (s.session.mcsqReports) card.Unsolicited("*MCSQ: " + values);
}

void ReportAntenna(Card& card) {
    CardState& s = card.State();
    // The antenna report exists only for technology 2.
    if (s.session.oeantReports && s.network.technology == 2) {
        card.Unsolicited("_OEANT: " + std::to_string(s.network.antennaLevel));
    }
}

void ReportTechnology(Card& card) {
    CardState& s = card.State();
    if (s.session.ossysiReports)
        card.Unsolicited("_OSSYSI: " + std::to_string(s.network.technology));
}

void ReportCellType(Card& card) {
    CardState& s = card.State();
    if (s.session.octiReports) card.Unsolicited("_OCTI: " + std::to_string(s.network.cellType));
}

void ReportContext(Card& card, int cid, int active) {
    if (card.State().session.ogactReports) {
        card.Unsolicited("_OGACT: " + std::to_string(cid) + "," + std::to_string(active));
    }
}

void DropWanCall(Card& card) {
    WanCall& wan = card.State().wan;
    bool wasUp = wan.state == 1;
    wan.state = 0;
    wan.pollsSeen = 0;
    if (wasUp) ReportContext(card, 1, 0);
}

}  // namespace cardsim
