// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/lib/control_protocol.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>

namespace cardsim {
namespace {

using Words = std::vector<std::string>;
using Output = std::vector<std::string>;

// Accepts only a whole base-10 word. The empty check is needed because strtol on "" leaves end at
// the terminator and would yield 0; "12x" fails on its trailing character. Values beyond
// ±1000000000 are refused so the cast to int cannot overflow.
bool ToInt(const std::string& word, int* value) {
    if (word.empty()) return false;
    char* end = nullptr;
    long v = std::strtol(word.c_str(), &end, 10);
    if (*end != '\0' || v < -1000000000L || v > 1000000000L) return false;
    *value = static_cast<int>(v);
    return true;
}

// Value of one hex digit in either case, or -1 for any other character.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Parses "0:Application" into a port.
bool ParsePortSpec(const std::string& word, PortSpec* port) {
    // A word without a colon is not a port; the number before the colon must be 0..5 and the rest
    // must be a role word RoleFromWord accepts.
    size_t colon = word.find(':');
    if (colon == std::string::npos) return false;
    int index = 0;
    if (!ToInt(word.substr(0, colon), &index) || index < 0 || index > 5) return false;
    port->index = index;
    return RoleFromWord(word.substr(colon + 1), &port->role);
}

// One control command: name is matched against the first word, usage is its line in the help, and
// run gets the remaining words.
struct Command {
    const char* name;
    const char* usage;
    // Returns "" on success or the reason of the failure; may add data lines.
    std::string (*run)(CardSimulator& sim, const Words& args, Output* out, bool* quit);
};

std::string RunPlug(CardSimulator& sim, const Words& args, Output*, bool*) {
    PlugOptions options;
    bool portsGiven = false;
    // Arguments may come in any order; a word that is neither a flag nor a port spec stops the
    // command before Plug is called.
    for (const std::string& a : args) {
        PortSpec port;
        if (a == "no-network") {
            options.networkFile = false;
        } else if (a == "tun") {
            options.tun = true;
        } else if (ParsePortSpec(a, &port)) {
            // The first port spec discards the ports PlugOptions starts with and later ones
            // append, so "plug 1:Modem" plugs only port 1; with no spec the starting ports stay.
            if (!portsGiven) options.ports.clear();
            portsGiven = true;
            options.ports.push_back(port);
        } else {
            return "bad plug argument '" + a + "'";
        }
    }
    sim.Plug(options);
    return "";
}

std::string RunUnplug(CardSimulator& sim, const Words& args, Output*, bool*) {
    UnplugOptions options;
    // Order words overwrite each other, so the last one wins; every other word must be a
    // non-negative gap in milliseconds, where the last one also wins.
    for (const std::string& a : args) {
        if (a == "files-first") {
            options.order = UnplugOrder::FilesFirst;
        } else if (a == "hangup-first") {
            options.order = UnplugOrder::HangUpFirst;
        } else if (!ToInt(a, &options.gapMs) || options.gapMs < 0) {
            return "bad unplug argument '" + a + "'";
        }
    }
    sim.Unplug(options);
    return "";
}

std::string RunHangUp(CardSimulator& sim, const Words&, Output*, bool*) {
    // A false return from HangUp is reported as the refusal text.
    return sim.HangUp() ? "" : "hang-up refused (needs root)";
}

std::string RunBroken(CardSimulator& sim, const Words& args, Output*, bool*) {
    int index = 0;
    // Same 0..5 port range as port specs; the role word is passed on as typed.
    if (args.size() != 2 || !ToInt(args[0], &index) || index < 0 || index > 5) {
        return "usage: broken <n> <role word>";
    }
    sim.PublishBrokenRole(index, args[1]);
    return "";
}

std::string RunUnbroken(CardSimulator& sim, const Words& args, Output*, bool*) {
    int index = 0;
    if (args.size() != 1 || !ToInt(args[0], &index) || index < 0 || index > 5) {
        return "usage: unbroken <n>";
    }
    sim.ClearBrokenRole(index);
    return "";
}

std::string RunUnsolicited(CardSimulator& sim, const Words& args, Output*, bool*) {
    if (args.empty()) return "usage: unsolicited <line>...";
    // Each word becomes its own unsolicited line, in the given order.
    for (const std::string& line : args) sim.Unsolicited(line);
    return "";
}

std::string RunData(CardSimulator& sim, const Words& args, Output*, bool*) {
    if (args.size() != 2) return "usage: data <header> <data line>";
    // Header and data line are handed over together as one two-line report.
    sim.UnsolicitedWithData(args[0], args[1]);
    return "";
}

std::string RunRaw(CardSimulator& sim, const Words& args, Output*, bool*) {
    if (args.size() != 1) return "usage: raw <bytes>";
    // The bytes arrive as a single word, so quoting and escapes are how blanks, CR or Ctrl-Z get
    // in.
    sim.InjectRaw(args[0]);
    return "";
}

std::string RunBytewise(CardSimulator& sim, const Words& args, Output*, bool*) {
    // Without a gap, one millisecond separates the single-byte writes; 0 is allowed.
    int gap = 1;
    if (args.empty() || args.size() > 2 ||
        (args.size() == 2 && (!ToInt(args[1], &gap) || gap < 0))) {
        return "usage: bytewise <bytes> [gap-ms]";
    }
    sim.InjectBytewise(args[0], gap);
    return "";
}

std::string RunStall(CardSimulator& sim, const Words& args, Output*, bool*) {
    // Only the exact words on and off are accepted.
    if (args.size() != 1 || (args[0] != "on" && args[0] != "off")) return "usage: stall on|off";
    sim.SetStalled(args[0] == "on");
    return "";
}

std::string RunDelay(CardSimulator& sim, const Words& args, Output*, bool*) {
    int ms = 0;
    if (args.size() != 1 || !ToInt(args[0], &ms) || ms < 0) return "usage: delay <ms>";
    sim.SetAnswerDelayMs(ms);
    return "";
}

// Shared by script and script-once, which differ only in times, -1 and 1. The final word "none"
// becomes an empty final result and every later word is an answer line, so script AT+CSQ OK "+CSQ:
// 5,99" gives one line and the final OK.
std::string Script(CardSimulator& sim, const Words& args, int times) {
    if (args.size() < 2) return "usage: script <pattern> <final|none> [line]...";
    ScriptedAnswer answer;
    answer.pattern = args[0];
    answer.final = args[1] == "none" ? "" : args[1];
    answer.lines.assign(args.begin() + 2, args.end());
    answer.times = times;
    sim.Script(answer);
    return "";
}

std::string RunScript(CardSimulator& sim, const Words& args, Output*, bool*) {
    return Script(sim, args, -1);
}

std::string RunScriptOnce(CardSimulator& sim, const Words& args, Output*, bool*) {
    return Script(sim, args, 1);
}

std::string RunUnscript(CardSimulator& sim, const Words&, Output*, bool*) {
    sim.ClearScripts();
    return "";
}

std::string RunTranscript(CardSimulator& sim, const Words& args, Output* out, bool*) {
    int from = 0;
    if (args.size() > 1 || (args.size() == 1 && (!ToInt(args[0], &from) || from < 0))) {
        return "usage: transcript [from-index]";
    }
    auto entries = sim.Transcript();
    // A start index at or past the end prints nothing. Each entry becomes "= <index>
    // <seconds>.<ms> ttyHS<port> " plus its escaped text, e.g. index 7 at 12345 ms on port 0
    // begins "= 7 12.345 ttyHS0 ".
    for (size_t i = static_cast<size_t>(from); i < entries.size(); ++i) {
        char head[64];
        snprintf(head, sizeof head, "= %zu %lld.%03lld ttyHS%d ", i,
                 static_cast<long long>(entries[i].atMs / 1000),
                 static_cast<long long>(entries[i].atMs % 1000), entries[i].port);
        out->push_back(head + EscapeBytes(entries[i].text));
    }
    return "";
}

std::string RunClearTranscript(CardSimulator& sim, const Words&, Output*, bool*) {
    sim.ClearTranscript();
    return "";
}

std::string RunWait(CardSimulator& sim, const Words& args, Output*, bool*) {
    // Defaults are 5000 ms and transcript index 0; the pattern goes to WaitForCommand unchanged
    // and a false result is reported as "timed out".
    int timeout = 5000;
    int from = 0;
    if (args.empty() || args.size() > 3 || (args.size() > 1 && !ToInt(args[1], &timeout)) ||
        (args.size() > 2 && !ToInt(args[2], &from))) {
        return "usage: wait <pattern> [timeout-ms] [from-index]";
    }
    return sim.WaitForCommand(args[0], timeout, static_cast<size_t>(from)) ? "" : "timed out";
}

std::string RunSleep(CardSimulator&, const Words& args, Output*, bool*) {
    int ms = 0;
    if (args.size() != 1 || !ToInt(args[0], &ms) || ms < 0) return "usage: sleep <ms>";
    // Blocks the calling thread for the whole time.
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return "";
}

std::string RunSet(CardSimulator& sim, const Words& args, Output*, bool*) {
    if (args.empty()) return "usage: set <key> <value>...";
    // The first setting whose key equals the first word gets the remaining words; its setter fills
    // error when it refuses them.
    for (const ControlSetting& s : ControlSettings()) {
        if (args[0] != s.key) continue;
        std::string error;
        if (!s.set(sim, Words(args.begin() + 1, args.end()), &error)) return error;
        return "";
    }
    return "unknown key '" + args[0] + "' (see help)";
}

std::string RunShow(CardSimulator& sim, const Words& args, Output* out, bool*) {
    for (const ControlSetting& s : ControlSettings()) {
        // With no key every setting is shown, with a key only the matching one; the plugged and
        // root lines are added in every case, even for an unknown key.
        if (!args.empty() && args[0] != s.key) continue;
        out->push_back(std::string("= ") + s.key + " " + s.get(sim));
    }
    out->push_back(std::string("= plugged ") + (sim.Plugged() ? "yes" : "no"));
    out->push_back("= root " + sim.Root());
    return "";
}

std::string RunHelp(CardSimulator&, const Words&, Output* out, bool*) {
    std::string text = ControlHelp();
    size_t start = 0;
    // Each help line becomes one "= " data line; the final newline ends the loop without producing
    // an empty line.
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        out->push_back("= " + text.substr(start, end - start));
        start = end + 1;
    }
    return "";
}

std::string RunRing(CardSimulator& sim, const Words& args, Output*, bool*) {
    if (args.size() != 1) return "usage: ring <number>";
    sim.IncomingCall(args[0]);
    return "";
}

std::string RunRemoteHangUp(CardSimulator& sim, const Words&, Output*, bool*) {
    sim.RemoteHangUp();
    return "";
}

std::string RunDropCall(CardSimulator& sim, const Words&, Output*, bool*) {
    sim.DropWanCall();
    return "";
}

std::string RunSmsStore(CardSimulator& sim, const Words& args, Output* out, bool*) {
    // Status defaults to 0 and must be 0..3; a negative index from ReceiveMessage means the store
    // had no room.
    int status = 0;
    if (args.empty() || args.size() > 2 ||
        (args.size() == 2 && (!ToInt(args[1], &status) || status < 0 || status > 3))) {
        return "usage: sms-store <pdu hex> [status 0-3]";
    }
    int index = sim.ReceiveMessage(args[0], status);
    if (index < 0) return "the store is full";
    out->push_back("= index " + std::to_string(index));
    return "";
}

std::string RunSmsDeliver(CardSimulator& sim, const Words& args, Output*, bool*) {
    if (args.size() != 1) return "usage: sms-deliver <pdu hex>";
    sim.DeliverMessage(args[0]);
    return "";
}

std::string RunSmsReport(CardSimulator& sim, const Words& args, Output*, bool*) {
    if (args.size() != 1) return "usage: sms-report <pdu hex>";
    sim.DeliverStatusReport(args[0]);
    return "";
}

std::string RunSmsList(CardSimulator& sim, const Words&, Output* out, bool*) {
    // Works on a snapshot copy of the card state; stored messages come first as "= stored <index>
    // <status> <pdu>", then each sent PDU.
    CardState s = sim.Snapshot();
    for (const auto& m : s.sms.messages) {
        out->push_back("= stored " + std::to_string(m.first) + " " +
                       std::to_string(m.second.status) + " " + m.second.pdu);
    }
    for (const std::string& pdu : s.sms.sent) out->push_back("= sent " + pdu);
    return "";
}

// ussd <status> text|packed|ucs2 <text>
std::string RunUssd(CardSimulator& sim, const Words& args, Output*, bool*) {
    UssdMessage message;
    // The status is any number ParseInt accepts; the form word then chooses how UssdLine encodes
    // the text.
    if (args.size() != 3 || !ParseInt(args[0], &message.status)) {
        return "usage: ussd <status> text|packed|ucs2 <text>";
    }
    if (args[1] == "text") {
        message.form = UssdForm::Text;
    } else if (args[1] == "packed") {
        message.form = UssdForm::Packed7bit;
    } else if (args[1] == "ucs2") {
        message.form = UssdForm::Ucs2;
    } else {
        return "usage: ussd <status> text|packed|ucs2 <text>";
    }
    message.text = args[2];
    sim.NetworkUssd(message);
    return "";
}

std::string RunQuit(CardSimulator&, const Words&, Output*, bool* quit) {
    *quit = true;
    return "";
}

// Execute scans this table by name and the help lists usages in this order.
const Command kCommands[] = {
    {"plug", "plug [<n>:<Role>]... [no-network] [tun]   (default 0:Application 2:Modem)", RunPlug},
    {"unplug", "unplug [files-first|hangup-first] [gap-ms]", RunUnplug},
    {"hangup", "hangup   (the driver lets go of the ports; files stay)", RunHangUp},
    {"broken", "broken <n> <role word>   (a role file without its node)", RunBroken},
    {"unbroken", "unbroken <n>", RunUnbroken},
    {"unsolicited", "unsolicited <line>...   (each framed by CR LF on the application port)",
     RunUnsolicited},
    {"data", "data <header> <data line>   (a two-line report such as +CMT)", RunData},
    {"raw", "raw <bytes>   (exactly these bytes)", RunRaw},
    {"bytewise", "bytewise <bytes> [gap-ms]   (one write per byte)", RunBytewise},
    {"stall", "stall on|off   (stop answering; commands are still recorded)", RunStall},
    {"delay", "delay <ms>   (every answer this much later)", RunDelay},
    {"script", "script <pattern> <final|none> [line]...   (e.g. script AT+CSQ OK \"+CSQ: 5,99\")",
     RunScript},
    {"script-once", "script-once <pattern> <final|none> [line]...", RunScriptOnce},
    {"unscript", "unscript   (drop all scripted answers)", RunUnscript},
    {"transcript", "transcript [from-index]   (= index seconds port command)", RunTranscript},
    {"clear-transcript", "clear-transcript", RunClearTranscript},
    {"wait", "wait <pattern> [timeout-ms] [from-index]   (until such a command arrived)", RunWait},
    {"sleep", "sleep <ms>", RunSleep},
    {"ring", "ring <number>   (RING, and +CLIP when the host asked for it)", RunRing},
    {"remote-hangup", "remote-hangup   (NO CARRIER for the call in progress)", RunRemoteHangUp},
    {"drop-call", "drop-call   (the network ends the data call)", RunDropCall},
    {"sms-store", "sms-store <pdu hex> [status]   (into the store; +CMTI when routed)",
     RunSmsStore},
    {"sms-deliver", "sms-deliver <pdu hex>   (+CMT: and the PDU)", RunSmsDeliver},
    {"sms-report", "sms-report <pdu hex>   (+CDS: and the PDU)", RunSmsReport},
    {"sms-list", "sms-list   (stored and sent messages)", RunSmsList},
    {"ussd", "ussd <status> text|packed|ucs2 <text>   (a USSD message the network starts)",
     RunUssd},
    {"set", "set <key> <value>...   (card state; keys below)", RunSet},
    {"show", "show [key]", RunShow},
    {"help", "help", RunHelp},
    {"quit", "quit", RunQuit},
};

}  // namespace

bool SplitControlWords(const std::string& line, Words* words, std::string* error) {
    // Words are separated by blanks, tabs, CR or LF. A word that starts with a quote runs to the
    // closing quote and may hold blanks and escapes; any other word is taken verbatim up to the
    // next separator, so backslashes and quotes inside it stay as typed.
    words->clear();
    size_t i = 0;
    while (i < line.size()) {
        if (line[i] == ' ' || line[i] == '\t' || line[i] == '\r' || line[i] == '\n') {
            ++i;
            continue;
        }
        std::string word;
        if (line[i] != '"') {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' &&
                   line[i] != '\n') {
                word.push_back(line[i++]);
            }
            words->push_back(word);
            continue;
        }
        ++i;
        bool closed = false;
        while (i < line.size()) {
            char c = line[i++];
            if (c == '"') {
                closed = true;
                break;
            }
            if (c != '\\') {
                word.push_back(c);
                continue;
            }
            // A backslash as the last character leaves closed false, so it is reported as an
            // unterminated quote.
            if (i >= line.size()) break;
            char e = line[i++];
            switch (e) {
                case 'r':
                    word.push_back('\r');
                    break;
                case 'n':
                    word.push_back('\n');
                    break;
                case 't':
                    word.push_back('\t');
                    break;
                case '0':
                    word.push_back('\0');
                    break;
                case 'e':
                    word.push_back('\x1B');
                    break;
                case 'z':
                    word.push_back('\x1A');
                    break;
                case '\\':
                    word.push_back('\\');
                    break;
                case '"':
                    word.push_back('"');
                    break;
                case 'x': {
                    // \x takes exactly two hex digits: "\x1A" gives byte 0x1A, while "\x1" or
                    // "\xG0" is an error; the bounds checks keep both reads inside the line.
                    int hi = i < line.size() ? HexDigit(line[i]) : -1;
                    int lo = i + 1 < line.size() ? HexDigit(line[i + 1]) : -1;
                    if (hi < 0 || lo < 0) {
                        *error = "bad \\x escape";
                        return false;
                    }
                    word.push_back(static_cast<char>(hi * 16 + lo));
                    i += 2;
                    break;
                }
                default:
                    *error = std::string("unknown escape \\") + e;
                    return false;
            }
        }
        // A missing closing quote fails the whole line, so nothing of it is executed.
        if (!closed) {
            *error = "unterminated quote";
            return false;
        }
        // An empty pair of quotes yields an empty word.
        words->push_back(word);
    }
    return true;
}

std::string EscapeBytes(const std::string& bytes) {
    // CR, LF, tab and backslash get letter escapes; other control bytes and DEL become uppercase
    // \xHH, so Ctrl-Z shows as \x1A rather than \z; bytes of 0x80 and above are copied unchanged.
    std::string out;
    for (unsigned char c : bytes) {
        switch (c) {
            case '\r':
                out += "\\r";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\\':
                out += "\\\\";
                break;
            default:
                if (c < 0x20 || c == 0x7F) {
                    char hex[8];
                    snprintf(hex, sizeof hex, "\\x%02X", c);
                    out += hex;
                } else {
                    out.push_back(static_cast<char>(c));
                }
        }
    }
    return out;
}

std::string ControlHelp() {
    std::string text =
        "Commands (one per line; quote words with blanks; escapes \\r \\n \\0 \\e \\z \\xHH):\n";
    // One indented line per command usage, followed by one per setting with its help text.
    for (const Command& c : kCommands) text += std::string("  ") + c.usage + "\n";
    text += "Keys of set/show:\n";
    for (const ControlSetting& s : ControlSettings()) {
        text += std::string("  ") + s.key + " " + s.help + "\n";
    }
    return text;
}

std::vector<std::string> ControlSession::Execute(const std::string& line) {
    Words words;
    std::string error;
    // A line that does not split gives the single line "error: <reason>".
    if (!SplitControlWords(line, &words, &error)) return {"error: " + error};
    // Blank lines and a first word starting with '#' are comments answered with ok; an empty
    // quoted first word reads as '\0' here and falls through to unknown command.
    if (words.empty() || words[0][0] == '#') return {"ok"};
    for (const Command& c : kCommands) {
        if (words[0] != c.name) continue;
        Output out;
        // An exception from a handler becomes its failure text, so one bad command does not end
        // the session.
        try {
            error = c.run(sim_, Words(words.begin() + 1, words.end()), &out, &quit_);
        } catch (const std::exception& e) {
            error = e.what();
        }
        // Data lines come first and the last line is always ok or error.
        out.push_back(error.empty() ? "ok" : "error: " + error);
        return out;
    }
    // A first word matching no table name gets this line alone.
    return {"error: unknown command '" + words[0] + "' (try help)"};
}

}  // namespace cardsim
