// SPDX-License-Identifier: GPL-2.0-or-later
// Registration and the network: +CREG, +CGREG, +COPS (read, set, scan), +CSQ,
// +CGATT, and the card's own cell, technology and signal commands (_OCTI,
// _OWCTI, _OSSYS, _OPSYS, _OSQI, _OEANT, *MCSQ, *MRINFO).
#include "sim/lib/card.h"
#include "sim/lib/card_behaviour.h"

namespace cardsim {
namespace {

// Stat 1 and 5 both count as registered. Every other value, including searching and denied, does
// not.
bool IsRegistered(int stat) {
    return stat == 1 || stat == 5;
}

// "+CREG=<n>" / "+CGREG=<n>": n from 0 to 2.
bool ReadMode(const Request& r, Reply& reply, int* mode) {
    auto p = r.Params();
    *mode = 0;
    // No parameter leaves mode 0; a second parameter or a value above 2 gives CME error 3. SetCreg
    // and SetCgreg ignore the bool result and rely on the error already being in the reply.
    if (p.size() > 1 || (p.size() == 1 && (!ParseInt(p[0], mode) || *mode > 2))) {
        reply.CmeError(3);
        return false;
    }
    return true;
}

void SetCreg(Card& card, const Request& r, Reply& reply) {
    // Writes straight into the session field, so a valid "+CREG=2" takes effect at once and
    // ReadCreg reads it back.
    ReadMode(r, reply, &card.State().session.cregMode);
}

void SetCgreg(Card& card, const Request& r, Reply& reply) {
    ReadMode(r, reply, &card.State().session.cgregMode);
}

// +CREG?  ->  +CREG: <n>,<stat>[,<lac>,<ci>]
void ReadCreg(Card& card, const Request&, Reply& reply) {
    CardState& s = card.State();
    std::string prefix = "+CREG: " + std::to_string(s.session.cregMode) + ",";
    // The prefix already carries "<n>,", and the mode is passed again so that RegistrationReport
    // gets both the text and the mode that decides how much follows.
    reply.Info(RegistrationReport(prefix.c_str(), s.session.cregMode, s.network.csStat, s.network));
}

void ReadCgreg(Card& card, const Request&, Reply& reply) {
    CardState& s = card.State();
    std::string prefix = "+CGREG: " + std::to_string(s.session.cgregMode) + ",";
    reply.Info(
        RegistrationReport(prefix.c_str(), s.session.cgregMode, s.network.psStat, s.network));
}

const Operator* FindOperator(const Network& net, const std::string& code) {
    for (const Operator& op : net.operators) {
        if (op.code == code) return &op;
    }
    return nullptr;
}

// +COPS?  ->  +COPS: <mode>[,<format>,"<oper>",<AcT>]
void ReadCops(Card& card, const Request&, Reply& reply) {
    CardState& s = card.State();
    // Only the operator whose code equals homeCode is shown; the other entries in the operator
    // list play no part here.
    const Operator* op = FindOperator(s.network, s.network.homeCode);
    std::string line = "+COPS: " + std::to_string(s.network.copsMode);
    // Without circuit registration, or when homeCode names no listed operator, the reply is only
    // "+COPS: <mode>".
    if (IsRegistered(s.network.csStat) && op) {
        int format = s.session.copsFormat;
        // Format 0 picks the long name, 1 the short name and 2 the numeric code, following the
        // format last stored by +COPS=.
        const std::string& name = format == 0   ? op->longName
                                  : format == 1 ? op->shortName
                                                : op->code;
        // Access technology is printed as 2 only when technology is 2; any other technology prints
        // 0.
        line += "," + std::to_string(format) + ",\"" + name + "\"," +
                std::to_string(s.network.technology == 2 ? 2 : 0);
    }
    reply.Info(line);
}

// A move to another network: registration goes down and comes back.
void Reregister(Card& card, int mode) {
    Network& net = card.State().network;
    // Passing through mode 2 first makes RefreshRegistration see the card deregistered.
    // Registration therefore drops before the second refresh brings it back under the requested
    // mode.
    net.copsMode = 2;
    RefreshRegistration(card);
    net.copsMode = mode;
    RefreshRegistration(card);
}

// +COPS=<mode>[,<format>[,"<oper>"[,<AcT>]]]
void SetCops(Card& card, const Request& r, Reply& reply) {
    CardState& s = card.State();
    auto p = r.Params();
    int mode = -1;
    int format = s.session.copsFormat;
    int act = -1;
    // p[1] may be empty ("+COPS=1,,...") to keep the stored format. A fourth parameter, the access
    // technology, must parse and be no more than 7.
    if (p.empty() || !ParseInt(p[0], &mode) || mode > 4 ||
        (p.size() > 1 && !p[1].empty() && (!ParseInt(p[1], &format) || format > 2)) ||
        (p.size() > 3 && (!ParseInt(p[3], &act) || act > 7))) {
        reply.CmeError(3);
        return;
    }
    // The format is stored before the manual checks below, so it stays changed even when the
    // manual request then fails.
    s.session.copsFormat = format;
    if (mode == 3) return;  // only the format changes
    // Automatic (0) and deregister (2) need only the new mode and a refresh; no operator is looked
    // at.
    if (mode == 0 || mode == 2) {
        s.network.copsMode = mode;
        RefreshRegistration(card);
        return;
    }
    // Manual (1) or manual with automatic fallback (4): only numeric names here.
    const Operator* op =
        p.size() > 2 && format == 2 ? FindOperator(s.network, Unquote(p[2])) : nullptr;
    // "+COPS=1,2,\"<code>\"" passes this check. "+COPS=1" or "+COPS=1,0,\"<name>\"" fails with
    // error 3, because only numeric codes are looked up.
    if (p.size() < 3 || format != 2) {
        reply.CmeError(3);
        return;
    }
    if (op && !op->forbidden && s.network.coverage) {
        s.network.homeCode = op->code;
        // An explicit AcT wins over the operator's own value. Either way only 2 survives, so AcT 7
        // stores technology 0.
        s.network.technology = (act < 0 ? op->act : act) == 2 ? 2 : 0;
        Reregister(card, mode);
        return;
    }
    // Mode 4 falls back to automatic: registration is cycled under mode 0 and homeCode keeps its
    // old value.
    if (mode == 4) {
        Reregister(card, 0);
        return;
    }
    reply.CmeError(op && op->forbidden ? 32 : 30);  // not allowed / no network service
}

std::string ScanEntry(const Operator& op, const Network& net, bool withAct) {
    // Forbidden gives 3 first. Otherwise the result is 2 for the operator that is home while
    // registered, and 1 for any other.
    int stat = op.forbidden ? 3 : op.code == net.homeCode && IsRegistered(net.csStat) ? 2 : 1;
    std::string entry = "(" + std::to_string(stat) + ",\"" + op.longName + "\",\"" + op.shortName +
                        "\",\"" + op.code + "\"";
    if (withAct) entry += "," + std::to_string(op.act);
    return entry + ")";
}

// +COPS=?  ->  the networks in view, in the card's scan style
void ScanCops(Card& card, const Request&, Reply& reply) {
    CardState& s = card.State();
    // While the radio is off, the scan fails with error 30 and no delay is applied.
    if (!s.radio.On()) {
        reply.CmeError(30);
        return;
    }
    const Network& net = s.network;
    // The answer waits for the configured scan time, so a test can model a slow scan.
    reply.Delay(net.scanDelayMs);
    if (net.scanStyle == ScanStyle::OneLinePerOperator) {
        for (const Operator& op : net.operators) reply.Info("+COPS: " + ScanEntry(op, net, false));
    } else {
        std::string line = "+COPS: ";
        for (const Operator& op : net.operators) {
            // Each entry is followed by a comma, so the last one plus the tail's leading comma
            // makes the empty field. Two operators give "+COPS: (..),(..),,(0,1,2,3,4),(0,1,2)".
            // Only the Standard style adds AcT to each entry.
            line += ScanEntry(op, net, net.scanStyle == ScanStyle::Standard) + ",";
        }
        reply.Info(line + ",(0,1,2,3,4),(0,1,2)");
    }
}

// The test form "+COPS=?" is itself the scan, so it shares ScanCops.
void TestCops(Card& card, const Request& r, Reply& reply) {
    ScanCops(card, r, reply);
}

// +CSQ  ->  +CSQ: <rssi>,<ber>  (99,99 while not registered)
void SignalQuality(Card& card, const Request&, Reply& reply) {
    const Network& net = card.State().network;
    // The values depend only on the circuit-switched state, so packet registration alone still
    // reports 99,99.
    if (IsRegistered(net.csStat)) {
        reply.Info("+CSQ: " + std::to_string(net.rssi) + "," + std::to_string(net.ber));
    } else {
        reply.Info("+CSQ: 99,99");
    }
}

void ReadAttach(Card& card, const Request&, Reply& reply) {
    reply.Info(std::string("+CGATT: ") + (IsRegistered(card.State().network.psStat) ? "1" : "0"));
}

void SetAttach(Card& card, const Request& r, Reply& reply) {
    auto p = r.Params();
    int on = 0;
    if (p.size() != 1 || !ParseInt(p[0], &on) || on > 1) {
        reply.CmeError(3);
        return;
    }
    // The wish to attach is stored before the registration check. A refused "+CGATT=1" with no
    // circuit registration therefore still leaves packetAttach set.
    card.State().network.packetAttach = on == 1;
    if (on == 1 && !IsRegistered(card.State().network.csStat)) {
        reply.CmeError(30);
        return;
    }
    // RefreshRegistration runs with the new packetAttach already stored; the lines below then set
    // psStat themselves.
    RefreshRegistration(card);
    // The circuit state did not change, so apply the packet state directly.
    Network& net = card.State().network;
    // Attaching copies the circuit state, so a roaming card (5) gets packet stat 5; detaching
    // gives 0.
    int ps = on == 1 ? net.csStat : 0;
    if (ps != net.psStat) {
        net.psStat = ps;
        // Losing packet registration ends any WAN call whose state is not 0.
        if (!IsRegistered(ps) && card.State().wan.state != 0) DropWanCall(card);
        int mode = card.State().session.cgregMode;
        // This unsolicited report uses the plain "+CGREG: " prefix without the mode, unlike the
        // answer to +CGREG?.
        if (mode > 0) card.Unsolicited(RegistrationReport("+CGREG: ", mode, ps, net));
    }
}

// A flag command "<name>=<0|1>" that switches one kind of report.
void SetFlag(const Request& r, Reply& reply, bool* flag) {
    auto p = r.Params();
    int v = 0;
    // The request must be exactly one value, 0 or 1. Anything else gives CME error 3, and the flag
    // keeps its value.
    if (p.size() != 1 || !ParseInt(p[0], &v) || v > 1) {
        reply.CmeError(3);
        return;
    }
    *flag = v == 1;
}

}  // namespace

void RegisterNetworkCommands(CommandTable& table) {
    table.Add("+CREG=*", SetCreg);
    table.Add("+CREG?", ReadCreg);
    table.Add("+CREG=?", [](Card&, const Request&, Reply& reply) { reply.Info("+CREG: (0-2)"); });
    table.Add("+CGREG=*", SetCgreg);
    table.Add("+CGREG?", ReadCgreg);
    table.Add("+CGREG=?", [](Card&, const Request&, Reply& reply) { reply.Info("+CGREG: (0-2)"); });
    table.Add("+COPS?", ReadCops);
    table.Add("+COPS=*", SetCops);
    table.Add("+COPS=?", TestCops);
    table.Add("+CSQ", SignalQuality);
    table.Add("+CGATT?", ReadAttach);
    table.Add("+CGATT=*", SetAttach);
    table.Add("_OCTI=*", [](Card& card, const Request& r, Reply& reply) {
        SetFlag(r, reply, &card.State().session.octiReports);
    });
    table.Add("_OCTI?", [](Card& card, const Request&, Reply& reply) {
        CardState& s = card.State();
        // The cell type is shown only while the card has packet registration; otherwise the second
        // field is 0.
        reply.Info("_OCTI: " + std::string(s.session.octiReports ? "1," : "0,") +
                   std::to_string(IsRegistered(s.network.psStat) ? s.network.cellType : 0));
    });
    table.Add("_OWCTI?", [](Card& card, const Request&, Reply& reply) {
        const Network& net = card.State().network;
        // The WCDMA cell type is reported only with packet registration on technology 2; any other
        // case prints 0.
        bool umts = IsRegistered(net.psStat) && net.technology == 2;
        reply.Info("_OWCTI: " + std::to_string(umts ? net.wcdmaCellType : 0));
    });
    table.Add("_OSSYS=*", [](Card& card, const Request& r, Reply& reply) {
        SetFlag(r, reply, &card.State().session.ossysiReports);
    });
    table.Add("_OSSYS?", [](Card& card, const Request&, Reply& reply) {
        CardState& s = card.State();
        // Unlike _OCTI?, this prints the technology whether or not the card is registered.
        reply.Info("_OSSYS: " + std::string(s.session.ossysiReports ? "1," : "0,") +
                   std::to_string(s.network.technology));
    });
    table.Add("_OPSYS=?", [](Card& card, const Request&, Reply& reply) {
        reply.Info("_OPSYS: " + card.State().network.opsysRange);
    });
    table.Add("_OPSYS?", [](Card& card, const Request&, Reply& reply) {
        // The second field is always 2, whatever second parameter _OPSYS= was given.
        reply.Info("_OPSYS: " + std::to_string(card.State().network.opsysMode) + ",2");
    });
    table.Add("_OPSYS=*", [](Card& card, const Request& r, Reply& reply) {
        auto p = r.Params();
        int mode = 0;
        // One or two parameters are accepted. Only the first (up to 5) is stored, and the second
        // is ignored.
        if (p.empty() || p.size() > 2 || !ParseInt(p[0], &mode) || mode > 5) {
            reply.CmeError(3);
            return;
        }
        card.State().network.opsysMode = mode;
    });
    table.Add("_OSQI=*", [](Card& card, const Request& r, Reply& reply) {
        SetFlag(r, reply, &card.State().session.osigqReports);
    });
    table.Add("_OEANT=*", [](Card& card, const Request& r, Reply& reply) {
        SetFlag(r, reply, &card.State().session.oeantReports);
    });
    table.Add("_OEANT", [](Card& card, const Request&, Reply& reply) {
        const Network& net = card.State().network;
        // Outside packet registration on technology 2, the command succeeds with no information
        // line.
        if (IsRegistered(net.psStat) && net.technology == 2) {
            reply.Info("_OEANT: " + std::to_string(net.antennaLevel));
        }
    });
    table.Add("*MCSQ=*", [](Card& card, const Request& r, Reply& reply) {
        SetFlag(r, reply, &card.State().session.mcsqReports);
    });
    table.Add("*MRINFO=*", [](Card& card, const Request& r, Reply& reply) {
        SetFlag(r, reply, &card.State().session.mrinfoReports);
    });
    table.Add("*MRINFO?", [](Card& card, const Request&, Reply& reply) {
        // Reads identity.mrinfo, not the mrinfoReports flag that *MRINFO= sets; the second field
        // is always 0.
        reply.Info("*MRINFO: " + std::to_string(card.State().identity.mrinfo) + ",0");
    });
}

}  // namespace cardsim
