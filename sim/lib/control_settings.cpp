// SPDX-License-Identifier: GPL-2.0-or-later
// The card settings that the control language reaches with set/show.
#include <cstdlib>

#include "sim/lib/control_protocol.h"

namespace cardsim {
namespace {

using Values = std::vector<std::string>;

// Parses exactly count words as base-10 integers, each from low to high inclusive, into out[0] to
// out[count-1]. It stops at the first bad word, so on failure some leading entries of out may
// already be written. A wrong word count fails before any parsing.
bool Ints(const Values& v, size_t count, int low, int high, int* out, std::string* error) {
    bool ok = v.size() == count;
    for (size_t i = 0; ok && i < count; ++i) {
        char* end = nullptr;
        long n = std::strtol(v[i].c_str(), &end, 10);
        // The empty check is needed because strtol on "" leaves end at the terminator and yields
        // 0, which would otherwise pass. "12x" fails because end stops at 'x'. strtol also skips
        // leading whitespace, so a quoted word such as " 5" is read as 5.
        ok = !v[i].empty() && *end == '\0' && n >= low && n <= high;
        if (ok) out[i] = static_cast<int>(n);
    }
    // One message covers a wrong count and a bad word alike; count 2, low 0, high 99 gives
    // "expected 2 number(s) from 0 to 99".
    if (!ok) {
        *error = "expected " + std::to_string(count) + " number(s) from " + std::to_string(low) +
                 " to " + std::to_string(high);
    }
    return ok;
}

// Takes exactly one word: on and 1 give true, off and 0 give false. The match is case-sensitive,
// so "ON" is refused.
bool Flag(const Values& v, bool* out, std::string* error) {
    if (v.size() == 1 && (v[0] == "on" || v[0] == "off" || v[0] == "1" || v[0] == "0")) {
        *out = v[0] == "on" || v[0] == "1";
        return true;
    }
    *error = "expected on or off";
    return false;
}

// Accepts any single word, including an empty one written as a pair of quotes. The settings whose
// help reads "for none" are cleared that way.
bool Text(const Values& v, std::string* out, std::string* error) {
    if (v.size() != 1) {
        *error = "expected one word (quote it when it has blanks)";
        return false;
    }
    *out = v[0];
    return true;
}

// Gives the same spelling that Flag accepts, so the value shown for a flag can be given back to
// set.
std::string OnOff(bool b) {
    return b ? "on" : "off";
}

// set/get pairs for one field of the card state, without side effects.
#define FLAG_FIELD(key, help, field)                                       \
    {                                                                      \
        key, help,                                                         \
            [](CardSimulator& sim, const Values& v, std::string* error) {  \
                bool b;                                                    \
                if (!Flag(v, &b, error)) return false;                     \
                sim.Edit([b](CardState& s) { s.field = b; });              \
                sim.Refresh();                                             \
                return true;                                               \
            },                                                             \
            [](CardSimulator& sim) { return OnOff(sim.Snapshot().field); } \
    }

// Like FLAG_FIELD, but the value must be one integer from low to high. On success the field is
// written inside Edit and then Refresh is called. The getter prints the field from a Snapshot in
// decimal.
#define INT_FIELD(key, help, field, low, high)                                      \
    {                                                                               \
        key, help,                                                                  \
            [](CardSimulator& sim, const Values& v, std::string* error) {           \
                int n;                                                              \
                if (!Ints(v, 1, low, high, &n, error)) return false;                \
                sim.Edit([n](CardState& s) { s.field = n; });                       \
                sim.Refresh();                                                      \
                return true;                                                        \
            },                                                                      \
            [](CardSimulator& sim) { return std::to_string(sim.Snapshot().field); } \
    }

// Stores one word as given, and unlike the flag and number macros its setter does not call
// Refresh. The getter prints the value escaped and in double quotes, the control language's own
// quoting. An empty value therefore shows as a pair of quotes, and a value with blanks stays one
// word.
#define TEXT_FIELD(key, help, field)                                                           \
    {                                                                                          \
        key, help,                                                                             \
            [](CardSimulator& sim, const Values& v, std::string* error) {                      \
                std::string t;                                                                 \
                if (!Text(v, &t, error)) return false;                                         \
                sim.Edit([&t](CardState& s) { s.field = t; });                                 \
                return true;                                                                   \
            },                                                                                 \
            [](CardSimulator& sim) { return "\"" + EscapeBytes(sim.Snapshot().field) + "\""; } \
    }

// Only the exact words GSM and IRA are accepted. The word is stored as given and no Refresh
// follows; the charset getter in ControlSettings returns it unquoted.
bool SetCharset(CardSimulator& sim, const Values& v, std::string* error) {
    if (v.size() != 1 || (v[0] != "GSM" && v[0] != "IRA")) {
        *error = "expected GSM or IRA";
        return false;
    }
    sim.Edit([&v](CardState& s) { s.session.charset = v[0]; });
    return true;
}

// Insertion is set through SetSimInserted rather than Edit, so the change takes whatever path that
// method defines instead of writing the field directly.
bool SetSim(CardSimulator& sim, const Values& v, std::string* error) {
    bool inserted;
    if (!Flag(v, &inserted, error)) return false;
    sim.SetSimInserted(inserted);
    return true;
}

// Takes two numbers, each from 0 to 99, in the order rssi then ber, the same order the signal
// getter prints them.
bool SetSignal(CardSimulator& sim, const Values& v, std::string* error) {
    int n[2];
    if (!Ints(v, 2, 0, 99, n, error)) return false;
    sim.SetSignal(n[0], n[1]);
    return true;
}

bool SetAntenna(CardSimulator& sim, const Values& v, std::string* error) {
    int n;
    if (!Ints(v, 1, 0, 99, &n, error)) return false;
    sim.SetAntennaLevel(n);
    return true;
}

// Only the range 0 to 9 is checked here; what each value means is left to SetTechnology.
bool SetTechnology(CardSimulator& sim, const Values& v, std::string* error) {
    int n;
    if (!Ints(v, 1, 0, 9, &n, error)) return false;
    sim.SetTechnology(n);
    return true;
}

// Same range check as technology; the value is handed to SetCellType unchanged.
bool SetCellType(CardSimulator& sim, const Values& v, std::string* error) {
    int n;
    if (!Ints(v, 1, 0, 9, &n, error)) return false;
    sim.SetCellType(n);
    return true;
}

// Each accepted word maps to one ScanStyle, and GetScanStyle maps back with the same words, so the
// value shown can be fed to set.
bool SetScanStyle(CardSimulator& sim, const Values& v, std::string* error) {
    ScanStyle style;
    if (v.size() == 1 && v[0] == "standard") {
        style = ScanStyle::Standard;
    } else if (v.size() == 1 && v[0] == "no-act") {
        style = ScanStyle::StandardNoAct;
    } else if (v.size() == 1 && v[0] == "per-line") {
        style = ScanStyle::OneLinePerOperator;
    } else {
        *error = "expected standard, no-act or per-line";
        return false;
    }
    sim.Edit([style](CardState& s) { s.network.scanStyle = style; });
    return true;
}

std::string GetScanStyle(CardSimulator& sim) {
    switch (sim.Snapshot().network.scanStyle) {
        case ScanStyle::Standard:
            return "standard";
        case ScanStyle::StandardNoAct:
            return "no-act";
        case ScanStyle::OneLinePerOperator:
            return "per-line";
    }
    // Reached only for a value outside the three named enumerators, which shows as an empty
    // string.
    return "";
}

// operators <code> <long> <short> <act> [forbidden] ... replaces the list.
bool SetOperators(CardSimulator& sim, const Values& v, std::string* error) {
    // Words are read in groups of four (code, long name, short name, act), each optionally
    // followed by the word forbidden. For example, "24001 Alpha A 2 24002 Beta B 0 forbidden"
    // yields two operators, the second one forbidden.
    std::vector<Operator> list;
    size_t i = 0;
    while (i < v.size()) {
        // A trailing group of fewer than four words stops the loop with i short of v.size(). The
        // check after the loop turns that into an error, so a partial group never reaches the
        // card.
        if (i + 4 > v.size()) break;
        Operator op;
        op.code = v[i];
        op.longName = v[i + 1];
        op.shortName = v[i + 2];
        // atoi reads the leading digits of the word, and a word with none gives 0.
        op.act = std::atoi(v[i + 3].c_str());
        i += 4;
        if (i < v.size() && v[i] == "forbidden") {
            op.forbidden = true;
            ++i;
        }
        list.push_back(op);
    }
    // An empty argument list also lands here, since the loop then builds nothing.
    if (i != v.size() || list.empty()) {
        *error = "expected groups of: <code> <long name> <short name> <act> [forbidden]";
        return false;
    }
    // The whole list is replaced, and homeCode becomes the first group's code. Picking another
    // entry as home therefore needs a later set home.
    sim.Edit([&list](CardState& s) {
        s.network.operators = list;
        s.network.homeCode = list.front().code;
    });
    sim.Refresh();
    return true;
}

// Each operator prints as its code, the quoted long and short names, act and an optional
// forbidden. Every group ends in a blank, giving the same layout SetOperators reads.
std::string GetOperators(CardSimulator& sim) {
    std::string out;
    for (const Operator& op : sim.Snapshot().network.operators) {
        out += op.code + " \"" + EscapeBytes(op.longName) + "\" \"" + EscapeBytes(op.shortName) +
               "\" " + std::to_string(op.act) + (op.forbidden ? " forbidden " : " ");
    }
    return out;
}

// Maps up, fail and drop one-to-one onto WanOutcome; GetWanOutcome uses the same three words.
bool SetWanOutcome(CardSimulator& sim, const Values& v, std::string* error) {
    WanOutcome outcome;
    if (v.size() == 1 && v[0] == "up") {
        outcome = WanOutcome::ComesUp;
    } else if (v.size() == 1 && v[0] == "fail") {
        outcome = WanOutcome::Fails;
    } else if (v.size() == 1 && v[0] == "drop") {
        outcome = WanOutcome::Drops;
    } else {
        *error = "expected up, fail or drop";
        return false;
    }
    sim.Edit([outcome](CardState& s) { s.wan.outcome = outcome; });
    return true;
}

std::string GetWanOutcome(CardSimulator& sim) {
    switch (sim.Snapshot().wan.outcome) {
        case WanOutcome::ComesUp:
            return "up";
        case WanOutcome::Fails:
            return "fail";
        case WanOutcome::Drops:
            return "drop";
    }
    return "";
}

// Maps answered, busy and no-answer one-to-one onto DialOutcome; GetDialOutcome uses the same
// three words.
bool SetDialOutcome(CardSimulator& sim, const Values& v, std::string* error) {
    DialOutcome outcome;
    if (v.size() == 1 && v[0] == "answered") {
        outcome = DialOutcome::Answered;
    } else if (v.size() == 1 && v[0] == "busy") {
        outcome = DialOutcome::Busy;
    } else if (v.size() == 1 && v[0] == "no-answer") {
        outcome = DialOutcome::NoAnswer;
    } else {
        *error = "expected answered, busy or no-answer";
        return false;
    }
    sim.Edit([outcome](CardState& s) { s.voice.dialOutcome = outcome; });
    return true;
}

std::string GetDialOutcome(CardSimulator& sim) {
    switch (sim.Snapshot().voice.dialOutcome) {
        case DialOutcome::Answered:
            return "answered";
        case DialOutcome::Busy:
            return "busy";
        case DialOutcome::NoAnswer:
            return "no-answer";
    }
    return "";
}

// The first word must be a context id from 1 to 16 and the second the APN. Any failure, including
// an out-of-range id, replaces the Ints message with this usage text. The id's entry is
// overwritten with type "IP" and the given APN, and other ids are left as they are.
bool SetContext(CardSimulator& sim, const Values& v, std::string* error) {
    int cid = 0;
    if (v.size() != 2 || !Ints({v[0]}, 1, 1, 16, &cid, error)) {
        *error = "expected <cid> <apn>";
        return false;
    }
    sim.Edit([cid, &v](CardState& s) { s.contexts[cid] = {"IP", v[1]}; });
    return true;
}

// Prints each stored context as its id followed by the quoted APN, each pair ending in a blank.
std::string GetContexts(CardSimulator& sim) {
    std::string out;
    for (const auto& c : sim.Snapshot().contexts) {
        out += std::to_string(c.first) + " \"" + EscapeBytes(c.second.apn) + "\" ";
    }
    return out;
}

}  // namespace

// The table is built once, on the first call, as a function-local static, and every call returns
// the same vector. Each entry pairs a key and its help text with a setter and a getter.
const std::vector<ControlSetting>& ControlSettings() {
    static const std::vector<ControlSetting> kSettings = {
        FLAG_FIELD("echo", "on|off", session.echo),
        INT_FIELD("cmee", "0|1|2", session.cmee, 0, 2),
        {"charset", "GSM|IRA", SetCharset,
         [](CardSimulator& sim) { return sim.Snapshot().session.charset; }},
        {"sim", "on|off   (SIM inserted)", SetSim,
         [](CardSimulator& sim) { return OnOff(sim.Snapshot().sim.inserted); }},
        TEXT_FIELD("pin", "<digits>", sim.pin),
        TEXT_FIELD("puk", "<digits>", sim.puk),
        FLAG_FIELD("pin-lock", "on|off   (the PIN is asked at the next power-on)", sim.pinLock),
        FLAG_FIELD("unlocked", "on|off   (the SIM is open now)", sim.unlocked),
        INT_FIELD("pin-attempts", "<0-3>   (0: SIM PUK)", sim.pinAttempts, 0, 3),
        INT_FIELD("puk-attempts", "<0-10>   (0: blocked for good)", sim.pukAttempts, 0, 10),
        INT_FIELD("sim-not-ready", "<n>   (the next n AT+CPIN? answer +CME ERROR: 522)",
                  sim.notReadyQueries, 0, 1000),
        TEXT_FIELD("pin-text", "<text>   (forces the +CPIN: answer; \"\" for none)",
                   sim.forcedPinText),
        TEXT_FIELD("imsi", "<digits>", sim.imsi),
        TEXT_FIELD("iccid", "<digits>", sim.iccid),
        TEXT_FIELD("own-number", "<number>", sim.ownNumber),
        TEXT_FIELD("obls", "<a,b,c>   (forces the _OBLS: values; \"\" for none)", sim.obls),
        INT_FIELD("busy", "<n>   (the next n extended commands answer +CME ERROR: 769)",
                  busyCommands, 0, 1000),
        FLAG_FIELD("coverage", "on|off", network.coverage),
        FLAG_FIELD("roaming", "on|off", network.roaming),
        FLAG_FIELD("denied", "on|off   (registration denied: stat 3)", network.denied),
        INT_FIELD("registration-delay", "<ms>   (from SIM ready or radio on to registered)",
                  network.registrationDelayMs, 0, 600000),
        {"signal", "<rssi> <ber>", SetSignal,
         [](CardSimulator& sim) {
             // Both numbers are taken from one snapshot, so rssi and ber come from the same state.
             auto s = sim.Snapshot();
             return std::to_string(s.network.rssi) + " " + std::to_string(s.network.ber);
         }},
        {"antenna", "<level>", SetAntenna,
         [](CardSimulator& sim) { return std::to_string(sim.Snapshot().network.antennaLevel); }},
        {"technology", "<0 GSM/GPRS|2 UMTS>", SetTechnology,
         [](CardSimulator& sim) { return std::to_string(sim.Snapshot().network.technology); }},
        {"cell-type", "<1 GSM|2 GPRS|3 EDGE>", SetCellType,
         [](CardSimulator& sim) { return std::to_string(sim.Snapshot().network.cellType); }},
        INT_FIELD("wcdma-cell-type", "<0-3>   (_OWCTI: 2 or more is HSDPA)", network.wcdmaCellType,
                  0, 9),
        TEXT_FIELD("home", "<operator code>   (the network the card registers with)",
                   network.homeCode),
        {"operators", "<code> <long> <short> <act> [forbidden] ...", SetOperators, GetOperators},
        {"scan-style", "standard|no-act|per-line", SetScanStyle, GetScanStyle},
        INT_FIELD("scan-delay", "<ms>", network.scanDelayMs, 0, 600000),
        TEXT_FIELD("opsys-range", "<text>   (the _OPSYS=? answer)", network.opsysRange),
        INT_FIELD("cfun", "<0|1|4>", radio.cfun, 0, 4),
        INT_FIELD("oair", "<n>   (bit 0 set: air interface off)", radio.oair, 0, 255),
        FLAG_FIELD("bands-quoted", "on|off   (_OPBM answer style)", bandsQuoted),
        {"context", "<cid> <apn>", SetContext, GetContexts},
        {"wan-outcome", "up|fail|drop", SetWanOutcome, GetWanOutcome},
        INT_FIELD("wan-polls", "<n>   (AT_OWANCALL? polls before the call is up or failed)",
                  wan.connectPolls, 0, 1000),
        INT_FIELD("wan-drop-after", "<n>   (polls the call stays up with wan-outcome drop)",
                  wan.dropAfterPolls, 0, 1000),
        INT_FIELD("wan-state", "<0-3>", wan.state, 0, 3),
        TEXT_FIELD("wan-ip", "<a.b.c.d>", wan.ip),
        TEXT_FIELD("wan-dns1", "<a.b.c.d>", wan.dns1),
        TEXT_FIELD("wan-dns2", "<a.b.c.d>", wan.dns2),
        TEXT_FIELD("imei", "<digits>", identity.imei),
        TEXT_FIELD("serial", "<text>", identity.serial),
        FLAG_FIELD("cgsn-comma", "on|off   (+CGSN answers <imei>,<serial>)",
                   identity.cgsnCommaForm),
        TEXT_FIELD("hardware", "<text>   (\"\" answers ERROR)", identity.hardwareVersion),
        TEXT_FIELD("firmware", "<text>", identity.firmware),
        TEXT_FIELD("model", "<text>", identity.model),
        TEXT_FIELD("ceer", "<line>   (\"\" for no line)", identity.lastError),
        FLAG_FIELD("voice", "on|off   (_OPCMENABLE)", identity.voice),
        {"dial-outcome", "answered|busy|no-answer", SetDialOutcome, GetDialOutcome},
        INT_FIELD("dial-delay", "<ms>", voice.dialProgressMs, 0, 600000),
        INT_FIELD("sms-capacity", "<n>", sms.capacity, 0, 1000),
        INT_FIELD("sms-send-failure", "<n>   (sending answers +CMS ERROR: n; 0 sends)",
                  sms.sendFailure, 0, 999),
        TEXT_FIELD("smsc", "<number>", sms.smsc),
    };
    // Callers get a reference to the static table, which lives until the program ends.
    return kSettings;
}

}  // namespace cardsim
