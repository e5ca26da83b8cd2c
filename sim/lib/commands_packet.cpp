// SPDX-License-Identifier: GPL-2.0-or-later
// Packet data: PDP contexts (+CGDCONT), their authentication ($QCPDPP), the
// WAN call (_OWANCALL), its addresses (_OWANDATA) and the context reports
// (_OGACT). The call's progress is counted in the host's state polls, so a
// test decides exactly on which poll the call comes up, fails or drops.
#include "sim/lib/card.h"
#include "sim/lib/card_behaviour.h"

namespace cardsim {
namespace {

// Highest context id; both +CGDCONT and $QCPDPP accept cids 1 to 16.
constexpr int kMaxContext = 16;
[[maybe_unused]] constexpr int kDown = 0;  // the state a call is in when no report says otherwise
// These values are the <state> printed by _OWANCALL? and compared by +CGACT?.
constexpr int kUp = 1;
constexpr int kConnecting = 2;
constexpr int kFailed = 3;

bool IsRegistered(int stat) {
    return stat == 1 || stat == 5;
}

// +CGDCONT=<cid>[,"<type>"[,"<apn>"...]]; a lone cid deletes the context.
void DefineContext(Card& card, const Request& r, Reply& reply) {
    auto p = r.Params();
    int cid = 0;
    if (p.empty() || !ParseInt(p[0], &cid) || cid < 1 || cid > kMaxContext) {
        reply.CmeError(3);
        return;
    }
    auto& contexts = card.State().contexts;
    // A lone cid removes that context, and no error is set after the erase.
    if (p.size() == 1) {
        contexts.erase(cid);
        return;
    }
    std::string type = Unquote(p[1]);
    // Only "IP", "PPP" and "IPV6" are accepted, quoted and in upper case.
    if (!IsQuoted(p[1]) || (type != "IP" && type != "PPP" && type != "IPV6")) {
        reply.CmeError(3);
        return;
    }
    if (p.size() > 2 && !p[2].empty() && !IsQuoted(p[2])) {
        reply.CmeError(3);
        return;
    }
    // +CGDCONT=1,"IP","internet" stores {IP, internet} under cid 1, replacing any earlier entry. A
    // missing or empty APN is stored as empty, and parameters after the APN are ignored.
    contexts[cid] = {type, p.size() > 2 ? Unquote(p[2]) : ""};
}

// +CGDCONT?  ->  +CGDCONT: <cid>,"<type>","<apn>","0.0.0.0",0,0  for each context
void ReadContexts(Card& card, const Request&, Reply& reply) {
    for (const auto& c : card.State().contexts) {
        reply.Info("+CGDCONT: " + std::to_string(c.first) + ",\"" + c.second.type + "\",\"" +
                   c.second.apn + "\",\"0.0.0.0\",0,0");
    }
}

// $QCPDPP=<cid>,<type>[,<password>[,<user>]]  (0 none, 1 PAP, 2 CHAP)
void SetAuthentication(Card& card, const Request& r, Reply& reply) {
    auto p = r.Params();
    int cid = 0;
    int type = 0;
    if (p.size() < 2 || p.size() > 4 || !ParseInt(p[0], &cid) || !ParseInt(p[1], &type) ||
        type > 2 || cid < 1 || cid > kMaxContext) {
        reply.CmeError(3);
        return;
    }
    WanCall& wan = card.State().wan;
    // The cid is only range-checked; the settings go to the one WAN call record. A missing
    // password or user clears the stored value.
    wan.authType = type;
    wan.authPassword = p.size() > 2 ? Unquote(p[2]) : "";
    wan.authUser = p.size() > 3 ? Unquote(p[3]) : "";
}

void Resolve(Card& card) {
    WanCall& wan = card.State().wan;
    // The outcome is decided when the connect resolves. No packet registration, or an outcome set
    // to Fails, leaves state 3.
    if (!IsRegistered(card.State().network.psStat) || wan.outcome == WanOutcome::Fails) {
        wan.state = kFailed;
        return;
    }
    wan.state = kUp;
    // pollsSeen restarts so that the drop count covers only the polls made after the call came up.
    wan.pollsSeen = 0;
    ReportContext(card, 1, 1);
}

// _OWANCALL=<call>,<start>,<reports>
void WanCallCommand(Card& card, const Request& r, Reply& reply) {
    auto p = r.Params();
    int call = 0;
    int start = 0;
    int reports = 0;
    if (p.size() != 3 || !ParseInt(p[0], &call) || !ParseInt(p[1], &start) ||
        !ParseInt(p[2], &reports) || call != 1 || start > 1 || reports > 1) {
        reply.CmeError(3);
        return;
    }
    WanCall& wan = card.State().wan;
    // The reports flag is updated even when the call request itself then does nothing.
    wan.reports = reports == 1;
    if (start == 0) {
        DropWanCall(card);
        return;
    }
    // A second start while up or connecting changes nothing, but a failed (3) call can be started
    // again.
    if (wan.state == kUp || wan.state == kConnecting) return;
    wan.state = kConnecting;
    wan.pollsSeen = 0;
    // With connectPolls 0, the call resolves inside the command itself, so the first poll already
    // sees 1 or 3.
    if (wan.connectPolls == 0) Resolve(card);
}

// _OWANCALL?  ->  _OWANCALL: 1, <state>
void WanCallState(Card& card, const Request&, Reply& reply) {
    WanCall& wan = card.State().wan;
    // The counter moves only on polls that find the matching state. With connectPolls 2, polls one
    // and two print 2; poll three exceeds the limit, resolves and prints the result in the same
    // reply.
    if (wan.state == kConnecting && ++wan.pollsSeen > wan.connectPolls) {
        Resolve(card);
    } else if (wan.state == kUp && wan.outcome == WanOutcome::Drops &&
               ++wan.pollsSeen > wan.dropAfterPolls) {
        // With dropAfterPolls 1, the first poll after coming up prints 1, and the second drops the
        // call before the state is printed.
        DropWanCall(card);
    }
    reply.Info("_OWANCALL: 1, " + std::to_string(wan.state));
}

// _OWANDATA?  ->  _OWANDATA: 1, <ip>, <gateway>, <dns1>, <dns2>, <nbns1>, <nbns2>, <speed>
void WanData(Card& card, const Request&, Reply& reply) {
    const WanCall& wan = card.State().wan;
    // Outside state 1 the reply has no information line; the NBNS fields and the speed are fixed
    // text.
    if (wan.state != kUp) return;
    reply.Info("_OWANDATA: 1, " + wan.ip + ", " + wan.gateway + ", " + wan.dns1 + ", " + wan.dns2 +
               ", 0.0.0.0, 0.0.0.0, 144000");
}

}  // namespace

void RegisterPacketCommands(CommandTable& table) {
    table.Add("+CGDCONT=*", DefineContext);
    table.Add("+CGDCONT?", ReadContexts);
    table.Add("+CGDCONT=?", [](Card&, const Request&, Reply& reply) {
        reply.Info("+CGDCONT: (1-16),\"IP\",,,(0),(0)");
    });
    table.Add("$QCPDPP=*", SetAuthentication);
    table.Add("$QCPDPP?", [](Card& card, const Request&, Reply& reply) {
        const WanCall& wan = card.State().wan;
        // Always reports cid 1. The user is added only when set, and the password is never shown.
        reply.Info("$QCPDPP: 1," + std::to_string(wan.authType) +
                   (wan.authUser.empty() ? "" : ",\"" + wan.authUser + "\""));
    });
    table.Add("_OWANCALL=*", WanCallCommand);
    table.Add("_OWANCALL?", WanCallState);
    table.Add("_OWANDATA?", WanData);
    table.Add("_OGACT=*", [](Card& card, const Request& r, Reply& reply) {
        auto p = r.Params();
        int v = 0;
        if (p.size() != 1 || !ParseInt(p[0], &v) || v > 1) {
            reply.CmeError(3);
            return;
        }
        card.State().session.ogactReports = v == 1;
    });
    table.Add("+CGACT?", [](Card& card, const Request&, Reply& reply) {
        // The context counts as active only while the WAN call is up; a connecting call prints 0.
        reply.Info(std::string("+CGACT: 1,") + (card.State().wan.state == kUp ? "1" : "0"));
    });
}

}  // namespace cardsim
