// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/kitectl/command_line.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "kite/frame/kite_version.h"
#include "tools/kitectl/commands.h"

namespace {

// Short aliases that keep the table's rows narrow.
constexpr CommandKind kOneShot = CommandKind::OneShot;
constexpr CommandKind kHolding = CommandKind::Holding;
constexpr CommandKind kRecords = CommandKind::Records;

// The valued options shared by "sms send" and "sms write".
const std::vector<std::string> kSmsOptions = {"--smsc", "--class", "--coding", "--validity"};

// Each row initialises a CommandEntry in field order: words, arguments, summary, min and max
// positionals, flags, valued options, secrets, needsDevice, kind, run, and optionally check. Table
// order is both the help order and the order FindCommand searches. pin0 takes the first
// positional; new1 is the second and is asked twice on a terminal; password rides on --password
// and is asked for only when --user is given.
std::vector<CommandEntry> ListCommands() {
    const SecretSlot pin0{0, nullptr, "PIN", false, nullptr};
    const SecretSlot puk0{0, nullptr, "PUK", false, nullptr};
    const SecretSlot current0{0, nullptr, "current PIN", false, nullptr};
    const SecretSlot new1{1, nullptr, "new PIN", true, nullptr};
    const SecretSlot pin1{1, nullptr, "PIN", false, nullptr};
    const SecretSlot password{-1, "--password", "password", false, "--user"};
    // clang-format off
    return {
        {{"status"}, "", "device, SIM, registration, operator, signal and connection",
         0, 0, {}, {}, {}, true, kOneShot, RunStatus},
        {{"info"}, "", "identity of card and SIM: IMEI, serial, IMSI, ICCID, versions, own number",
         0, 0, {}, {}, {}, true, kOneShot, RunInfo},

        {{"pin"}, "", "PIN state, PIN lock and the attempts left (same as 'pin state')",
         0, 0, {}, {}, {}, true, kOneShot, RunPinState},
        {{"pin", "state"}, "", "PIN state, PIN lock and the attempts left",
         0, 0, {}, {}, {}, true, kOneShot, RunPinState},
        {{"pin", "enter"}, "[PIN] [--force]", "unlock the SIM with its PIN",
         0, 1, {"--force"}, {}, {pin0}, true, kOneShot, RunPinEnter, CheckPinEnter},
        {{"pin", "puk"}, "[PUK [NEW-PIN]] [--force]", "unblock the SIM with its PUK and set a new PIN",
         0, 2, {"--force"}, {}, {puk0, new1}, true, kOneShot, RunPinPuk, CheckPinPuk},
        {{"pin", "change"}, "[OLD-PIN [NEW-PIN]] [--force]", "change the PIN",
         0, 2, {"--force"}, {}, {current0, new1}, true, kOneShot, RunPinChange, CheckPinChange},
        {{"pin", "lock"}, "on|off [PIN] [--force]", "ask for the PIN at power-on, or not",
         1, 2, {"--force"}, {}, {pin1}, true, kOneShot, RunPinLock, CheckPinLock},

        {{"apn"}, "[--context N]", "the APN stored in the card (same as 'apn get')",
         0, 0, {}, {"--context"}, {}, true, kOneShot, RunApnGet, CheckApn},
        {{"apn", "get"}, "[--context N]", "the APN stored in the card",
         0, 0, {}, {"--context"}, {}, true, kOneShot, RunApnGet, CheckApn},
        {{"apn", "set"}, "APN [--context N]", "store an APN in the card",
         1, 1, {}, {"--context"}, {}, true, kOneShot, RunApnSet, CheckApn},
        {{"apn", "suggest"}, "", "APNs the providers' database lists for the SIM's network",
         0, 0, {}, {}, {}, true, kOneShot, RunApnSuggest},

        {{"networks", "current"}, "", "operator, technology, selection mode and attach state",
         0, 0, {}, {}, {}, true, kOneShot, RunNetworksCurrent},
        {{"networks", "scan"}, "", "list the networks in reach (may take minutes)",
         0, 0, {}, {}, {}, true, kOneShot, RunNetworksScan},
        {{"networks", "select"}, "CODE [gsm|umts]", "register with one network (manual selection)",
         1, 2, {}, {}, {}, true, kOneShot, RunNetworksSelect, CheckNetworksSelect},
        {{"networks", "auto"}, "", "let the card choose the network (automatic selection)",
         0, 0, {}, {}, {}, true, kOneShot, RunNetworksAuto},
        {{"system"}, "", "radio system selection (same as 'system get')",
         0, 0, {}, {}, {}, true, kOneShot, RunSystemGet},
        {{"system", "get"}, "", "whether the radio system can be chosen, and the current mode",
         0, 0, {}, {}, {}, true, kOneShot, RunSystemGet},
        {{"system", "set"}, "MODE", "choose the radio system mode (a number the card defines)",
         1, 1, {}, {}, {}, true, kOneShot, RunSystemSet, CheckSystemSet},

        {{"bands"}, "", "supported and enabled frequency bands (same as 'bands get')",
         0, 0, {}, {}, {}, true, kOneShot, RunBandsGet, CheckBandsGet},
        {{"bands", "get"}, "[BAND]", "supported and enabled frequency bands, or one band",
         0, 1, {}, {}, {}, true, kOneShot, RunBandsGet, CheckBandsGet},
        {{"bands", "set"}, "BAND[,BAND...] on|off", "enable or disable bands",
         2, 2, {}, {}, {}, true, kOneShot, RunBandsSet, CheckBandsSet},
        {{"bands", "all"}, "", "enable every band the card has",
         0, 0, {}, {}, {}, true, kOneShot, RunBandsAll},

        {{"radio"}, "", "radio state: phone functionality and air interface",
         0, 0, {}, {}, {}, true, kOneShot, RunRadioState},
        {{"radio", "on"}, "[--air]", "switch the radio on (--air: with the air-interface command)",
         0, 0, {"--air"}, {}, {}, true, kOneShot, RunRadioSwitch},
        {{"radio", "off"}, "[--air]", "switch the radio off (--air: with the air-interface command)",
         0, 0, {"--air"}, {}, {}, true, kOneShot, RunRadioSwitch},

        {{"connect"}, "[--apn APN] [--user USER [--password PASSWORD]] [--timeout SECONDS] [--roaming]",
         "open the data connection and hold it until interrupted",
         0, 0, {"--roaming"}, {"--apn", "--user", "--password", "--timeout"}, {password}, true, kHolding,
         RunConnect, CheckConnect},
        {{"disconnect"}, "", "end the data connection of a running 'kitectl connect'",
         0, 0, {}, {}, {}, true, kOneShot, RunDisconnect},

        {{"sms", "list"}, "", "every message in the card's storage",
         0, 0, {}, {}, {}, true, kOneShot, RunSmsList},
        {{"sms", "read"}, "INDEX", "one stored message",
         1, 1, {}, {}, {}, true, kOneShot, RunSmsRead, CheckSmsIndex},
        {{"sms", "send"}, "NUMBER [TEXT] [--report] [--smsc N] [--class 0-3] [--coding auto|gsm|8bit|ucs2] [--validity 0-255]",
         "send a message (TEXT from standard input when omitted)",
         1, 2, {"--report"}, kSmsOptions, {}, true, kOneShot, RunSmsSend, CheckSmsSend},
        {{"sms", "write"}, "NUMBER [TEXT] [--report] [--smsc N] [--class 0-3] [--coding auto|gsm|8bit|ucs2] [--validity 0-255]",
         "store a message for sending later; prints its index",
         1, 2, {"--report"}, kSmsOptions, {}, true, kOneShot, RunSmsSend, CheckSmsSend},
        {{"sms", "send-stored"}, "INDEX", "send a stored message",
         1, 1, {}, {}, {}, true, kOneShot, RunSmsSendStored, CheckSmsIndex},
        {{"sms", "delete"}, "INDEX [--part]", "delete a stored message (every part of a long one; --part: this part only)",
         1, 1, {"--part"}, {}, {}, true, kOneShot, RunSmsDelete, CheckSmsIndex},
        {{"sms", "storage"}, "", "used and total places of the message storage",
         0, 0, {}, {}, {}, true, kOneShot, RunSmsStorage},
        {{"sms", "smsc"}, "", "the service centre number",
         0, 0, {}, {}, {}, true, kOneShot, RunSmsServiceCenter},
        {{"sms", "archive"}, "[list | search TEXT | export [--csv]]",
         "every message seen, newest first; search its texts and numbers; export as JSON or CSV",
         0, 2, {"--csv"}, {}, {}, false, kRecords, RunSmsArchive, CheckSmsArchive},
        {{"sms", "move-off"}, "[INDEX]",
         "keep the card's messages (or the one at INDEX) in the archive, then delete them from the card",
         0, 1, {}, {}, {}, true, kOneShot, RunSmsMoveOff, CheckSmsIndexIfGiven},

        {{"usage"}, "", "data used this period (roaming apart), per day and in the periods before",
         0, 0, {}, {}, {}, false, kRecords, RunUsage},
        {{"usage", "set"}, "[--billing-day 1-31] [--volume SIZE|0] [--warning PERCENT] [--cap on|off]",
         "the plan: its billing day, volume (500MB, 5GB, 0 for none), warning share and hard cap",
         0, 0, {}, {"--billing-day", "--volume", "--warning", "--cap"}, {}, false, kRecords,
         RunUsageSet, CheckUsageSet},
        {{"usage", "allow"}, "", "allow more than the hard cap until the period ends",
         0, 0, {}, {}, {}, false, kRecords, RunUsageAllow},

        {{"ussd"}, "CODE", "send a USSD code such as *100# and print the network's reply",
         1, 1, {}, {}, {}, true, kOneShot, RunUssdSend, CheckUssdCode},
        {{"ussd", "reply"}, "TEXT", "answer the network's USSD menu",
         1, 1, {}, {}, {}, true, kOneShot, RunUssdReply, CheckUssdReply},
        {{"ussd", "cancel"}, "", "end the USSD session",
         0, 0, {}, {}, {}, true, kOneShot, RunUssdCancel},

        {{"call"}, "", "voice support, call state and caller (same as 'call state')",
         0, 0, {}, {}, {}, true, kOneShot, RunCallState},
        {{"call", "state"}, "", "voice support, call state and caller",
         0, 0, {}, {}, {}, true, kOneShot, RunCallState},
        {{"call", "dial"}, "NUMBER", "dial and hold the call until it ends or is interrupted",
         1, 1, {}, {}, {}, true, kHolding, RunCallDial, CheckCallDial},
        {{"call", "answer"}, "[--ring-timeout SECONDS]",
         "wait for a call, answer it and hold it until it ends or is interrupted",
         0, 0, {}, {"--ring-timeout"}, {}, true, kHolding, RunCallAnswer, CheckCallAnswer},
        {{"call", "hangup"}, "", "end the call of a running 'kitectl call'",
         0, 0, {}, {}, {}, true, kOneShot, RunCallHangUp},
        {{"call", "error-report"}, "", "the card's extended report on the last failed call",
         0, 0, {}, {}, {}, true, kOneShot, RunCallErrorReport},

        {{"card", "extended-errors"}, "", "switch echo off and numeric error reports on again",
         0, 0, {}, {}, {}, true, kOneShot, RunCardCommand},
        {{"card", "ospds"}, "", "send the card's AT_OSPDS command",
         0, 0, {}, {}, {}, true, kOneShot, RunCardCommand},
        {{"card", "osudl"}, "", "send the card's AT_OSUDL command",
         0, 0, {}, {}, {}, true, kOneShot, RunCardCommand},
        {{"card", "osrls"}, "", "query the card's AT_OSRLS value",
         0, 0, {}, {}, {}, true, kOneShot, RunCardCommand},

        {{"at"}, "COMMAND [--timeout SECONDS] [--init]",
         "send one raw AT command and print the answer (--init: set the card up first)",
         1, 1, {"--init"}, {"--timeout"}, {}, false, kOneShot, RunAt, CheckAt},
        {{"client", "string"}, "[TEXT]",
         "the text the library keeps for its user (set with TEXT; lasts while a kitectl holds the card)",
         0, 1, {}, {}, {}, true, kOneShot, RunClientString, CheckClientString},
        {{"client", "value"}, "[NUMBER]",
         "the number the library keeps for its user (set with NUMBER; lasts as the text does)",
         0, 1, {}, {}, {}, true, kOneShot, RunClientValue, CheckClientValue},
        {{"monitor"}, "", "print every notification as it arrives, until interrupted",
         0, 0, {}, {}, {}, true, kHolding, RunMonitor},
    };
    // clang-format on
}

// The rows leave textFromStdin at -1. Here "sms send" and "sms write" get index 1, the TEXT after
// NUMBER, so it is read from standard input when omitted.
std::vector<CommandEntry> BuildCommands() {
    std::vector<CommandEntry> commands = ListCommands();
    for (CommandEntry& entry : commands) {
        if (entry.words == std::vector<std::string>{"sms", "send"} ||
            entry.words == std::vector<std::string>{"sms", "write"}) {
            entry.textFromStdin = 1;
        }
    }
    return commands;
}

bool StartsWith(const std::string& text, const std::string& prefix) {
    // When text is shorter than prefix, compare looks at the whole of text and reports them
    // unequal, so no bounds check is needed.
    return text.compare(0, prefix.size(), prefix) == 0;
}

// A word counts as a group if any entry starts with it, including single-word commands such as
// "status".
bool IsGroup(const std::string& word) {
    for (const CommandEntry& entry : AllCommands()) {
        if (entry.words.front() == word) return true;
    }
    return false;
}

// Two-word entries are tried before one-word ones. For {"pin", "enter"} it finds "pin enter"; for
// {"pin", "1234"} no two-word entry matches, so "pin" is returned with used = 1 and "1234" becomes
// a positional. The size_t loop ends when count drops from 1 to 0. The pointer refers into the
// static table from AllCommands and stays valid.
const CommandEntry* FindCommand(const std::vector<std::string>& words, size_t* used) {
    for (size_t count = 2; count >= 1; --count) {
        if (words.size() < count) continue;
        for (const CommandEntry& entry : AllCommands()) {
            if (entry.words.size() != count) continue;
            bool match = true;
            for (size_t i = 0; i < count; ++i) match = match && entry.words[i] == words[i];
            if (match) {
                *used = count;
                return &entry;
            }
        }
    }
    return nullptr;
}

bool Contains(const std::vector<std::string>& list, const std::string& item) {
    for (const std::string& listed : list) {
        if (listed == item) return true;
    }
    return false;
}

// Global options, wherever they stand before "--"; the rest stays in order.
bool TakeGlobalOptions(const std::vector<std::string>& argv, GlobalOptions* global,
                       std::vector<std::string>* rest, std::string* error) {
    bool literal = false;
    for (size_t i = 0; i < argv.size(); ++i) {
        const std::string& a = argv[i];
        if (literal || a == "--") {
            literal = true;
            rest->push_back(a);
            continue;
        }
        if (a == "--json") {
            global->json = true;
        } else if (a == "-log" || a == "--log") {
            global->log = true;
        } else if (a == "-h" || a == "--help") {
            global->help = true;
        } else if (a == "--version") {
            global->version = true;
        } else if (a == "--card-timeout" || StartsWith(a, "--card-timeout=")) {
            std::string value;
            if (a == "--card-timeout") {
                if (i + 1 >= argv.size()) {
                    *error = "--card-timeout needs a number of seconds";
                    return false;
                }
                // The next token is taken even if it starts with '-'; ParseSeconds then rejects it
                // with the message below.
                value = argv[++i];
            } else {
                value = a.substr(a.find('=') + 1);
            }
            if (!ParseSeconds(value, &global->cardTimeoutSeconds)) {
                *error = "--card-timeout: '" + value + "' is not a number of seconds";
                return false;
            }
        } else {
            // Everything else, command words and the command's own options alike, keeps its order
            // for ParseInvocation.
            rest->push_back(a);
        }
    }
    return true;
}

// The tokens are those after the command words. A lone "-" counts as a positional, while "-5"
// counts as an option and fails as unknown. A "--" makes all later tokens positionals and is not
// kept. Only "--name=value" splits inline; giving a flag an inline value makes it unknown. A
// repeated option keeps its last value. The positional counts are checked before entry.check, so
// checks may index the required positionals.
bool ParseCommandArguments(const CommandEntry& entry, const std::vector<std::string>& tokens,
                           ParsedArgs* args, std::string* error) {
    bool literal = false;
    for (size_t i = 0; i < tokens.size(); ++i) {
        const std::string& t = tokens[i];
        if (literal || t.size() < 2 || t[0] != '-') {
            args->positionals.push_back(t);
            continue;
        }
        if (t == "--") {
            literal = true;
            continue;
        }
        std::string name = t;
        std::string value;
        const size_t equals = t.find('=');
        const bool inlineValue = StartsWith(t, "--") && equals != std::string::npos;
        if (inlineValue) {
            name = t.substr(0, equals);
            value = t.substr(equals + 1);
        }
        if (Contains(entry.flags, name) && !inlineValue) {
            args->options[name] = "";
        } else if (Contains(entry.valued, name)) {
            if (!inlineValue) {
                if (i + 1 >= tokens.size()) {
                    *error = entry.Name() + ": " + name + " needs a value";
                    return false;
                }
                value = tokens[++i];
            }
            args->options[name] = value;
        } else {
            *error = entry.Name() + ": unknown option " + name;
            return false;
        }
    }
    const int count = static_cast<int>(args->positionals.size());
    if (count < entry.minPositionals) {
        *error = entry.Name() + ": missing argument; usage: kitectl " + entry.Name() +
                 (*entry.arguments ? " " : "") + entry.arguments;
        return false;
    }
    if (count > entry.maxPositionals) {
        *error = entry.Name() + ": unexpected argument '" +
                 args->positionals[entry.maxPositionals] + "'; usage: kitectl " + entry.Name() +
                 (*entry.arguments ? " " : "") + entry.arguments;
        return false;
    }
    std::string problem;
    if (entry.check != nullptr && !entry.check(*args, &problem)) {
        *error = entry.Name() + ": " + problem;
        return false;
    }
    return true;
}

// Joins the second words of the group's entries in table order with "|": "pin" gives
// "state|enter|puk|change|lock". The result is empty for a group without two-word entries, such as
// "status".
std::string SubcommandList(const std::string& group) {
    std::string list;
    for (const CommandEntry& entry : AllCommands()) {
        if (entry.words.front() != group || entry.words.size() < 2) continue;
        if (!list.empty()) list += "|";
        list += entry.words[1];
    }
    return list;
}

}  // namespace

// A flag is stored with "" as its value, so Get returns "" for a flag that was given and fallback
// only when the option is absent.
std::string ParsedArgs::Get(const std::string& option, const std::string& fallback) const {
    const auto it = options.find(option);
    return it == options.end() ? fallback : it->second;
}

// Joins the words with single spaces: {"pin", "enter"} becomes "pin enter".
std::string CommandEntry::Name() const {
    std::string name;
    for (const std::string& word : words) name += (name.empty() ? "" : " ") + word;
    return name;
}

// The table is built once on first use; C++11 makes that initialisation thread-safe. References
// and entry pointers into it last for the whole program.
const std::vector<CommandEntry>& AllCommands() {
    static const std::vector<CommandEntry> commands = BuildCommands();
    return commands;
}

// Accepts only digits with at most one dot, up to 12 characters, greater than 0 and at most 86400
// (one day). "0.5", ".5" and "5." pass; "0", "-1", "1e3" and "." fail. Because of this character
// filter, strtod never meets a sign, exponent, "inf" or "nan".
bool ParseSeconds(const std::string& text, double* seconds) {
    if (text.empty() || text.size() > 12) return false;
    int dots = 0;
    for (const char c : text) {
        if (c == '.') {
            ++dots;
        } else if (c < '0' || c > '9') {
            return false;
        }
    }
    if (dots > 1 || text == ".") return false;
    const double value = std::strtod(text.c_str(), nullptr);
    if (!(value > 0.0) || value > 86400.0) return false;
    *seconds = value;
    return true;
}

// Digits only, so no sign and never negative. errno is reset so an ERANGE from strtol, possible
// where long is 32 bits, is noticed. Up to 10 digits, capped at INT_MAX: "2147483647" passes and
// "2147483648" fails.
bool ParseIndex(const std::string& text, int* value) {
    if (text.empty() || text.size() > 10) return false;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
    }
    errno = 0;
    const long parsed = std::strtol(text.c_str(), nullptr, 10);
    if (errno != 0 || parsed > INT_MAX) return false;
    *value = static_cast<int>(parsed);
    return true;
}

bool ParseInvocation(const std::vector<std::string>& argv, Invocation* invocation,
                     std::string* error) {
    std::vector<std::string> rest;
    if (!TakeGlobalOptions(argv, &invocation->global, &rest, error)) return false;
    // With no command, only --help or --version make this a success.
    if (rest.empty() || rest.front() == "--") {
        if (invocation->global.help || invocation->global.version) return true;
        *error = "no command given";
        return false;
    }
    // Global options were already taken out, so a leading dash here is an option nothing knows.
    if (rest.front()[0] == '-') {
        *error = "unknown option " + rest.front();
        return false;
    }
    std::vector<std::string> words;
    // Up to two leading tokens that do not start with '-' are candidate command words.
    for (size_t i = 0; i < rest.size() && i < 2 && rest[i][0] != '-'; ++i) {
        words.push_back(rest[i]);
    }
    size_t used = 0;
    const CommandEntry* entry = FindCommand(words, &used);
    // A one-word match that takes no positionals, followed by a word its group does not know, is
    // an unknown subcommand. "pin foo" gives "unknown pin subcommand 'foo'; choose one of
    // state|enter|puk|change|lock". "ussd *100#" passes because ussd takes a positional; "status
    // foo" passes and later fails as an unexpected argument.
    if (entry == nullptr || (used == 1 && words.size() > 1 && entry->maxPositionals == 0 &&
                             !SubcommandList(words[0]).empty())) {
        // "sms" alone has no one-word entry, so it lands here as a group that needs a subcommand.
        // With --help the group is recorded and the call succeeds.
        if (IsGroup(words[0])) {
            invocation->group = words[0];
            if (invocation->global.help) return true;
            *error = words.size() > 1
                         ? "unknown " + words[0] + " subcommand '" + words[1] +
                               "'; choose one of " + SubcommandList(words[0])
                         : words[0] + " needs a subcommand: " + SubcommandList(words[0]);
        } else {
            *error = "unknown command '" + words[0] + "'";
        }
        return false;
    }
    invocation->command = entry;
    invocation->group = entry->words.front();
    // With --help after a command, its arguments are not parsed, so they need not be valid.
    if (invocation->global.help) return true;
    // Skips only the matched words; with used = 1 a second candidate word becomes the first
    // positional.
    const std::vector<std::string> tokens(rest.begin() + static_cast<long>(used), rest.end());
    return ParseCommandArguments(*entry, tokens, &invocation->args, error);
}

// Rebuilds a command line for the kitectl that holds the card. Of the global options only --json
// is carried. Options follow in the map's sorted order, and flags contribute only their names. The
// "--" makes positionals that start with '-' read literally on the other side.
std::vector<std::string> Invocation::ForwardArgv() const {
    std::vector<std::string> argv;
    if (global.json) argv.push_back("--json");
    for (const std::string& word : command->words) argv.push_back(word);
    for (const auto& option : args.options) {
        argv.push_back(option.first);
        if (Contains(command->valued, option.first)) argv.push_back(option.second);
    }
    argv.push_back("--");
    for (const std::string& p : args.positionals) argv.push_back(p);
    return argv;
}

namespace {

// The usage column is padded to 34 characters; "  status" (8) gets 26 spaces. A longer usage puts
// the summary on the next line, indented 34. An empty group lists every command.
std::string CommandLines(const std::string& group) {
    std::string text;
    for (const CommandEntry& entry : AllCommands()) {
        if (!group.empty() && entry.words.front() != group) continue;
        std::string usage = "  " + entry.Name();
        if (*entry.arguments) usage += std::string(" ") + entry.arguments;
        if (usage.size() < 34) {
            usage += std::string(34 - usage.size(), ' ');
        } else {
            usage += "\n" + std::string(34, ' ');
        }
        text += usage + entry.summary + "\n";
    }
    return text;
}

}  // namespace

// The command list comes from the same table that parsing uses, so the help cannot name a command
// that does not exist.
std::string HelpText() {
    return "Usage: kitectl [options] <command> [arguments]\n"
           "The modem card's functions from the command line: state, PIN, identity,\n"
           "networks, bands, radio, data connection, messages, voice calls, raw AT.\n"
           "\n"
           "Options (anywhere before \"--\"):\n"
           "  --json                  results as JSON on standard output (one object per line)\n"
           "  -log, --log             the library's log on standard output and syslog\n"
           "  --card-timeout SECONDS  how long to wait for the card (default 5)\n"
           "  -h, --help              this text (after a command: that command's group)\n"
           "  --version               the version\n"
           "\n"
           "Commands:\n" +
           CommandLines("") +
           "\n"
           "Secrets (PIN, PUK, password) left out of the command line are read from the\n"
           "terminal without echo, or as lines from standard input when it is no terminal.\n"
           "\n"
           "Exit status:\n"
           "  0  success\n"
           "  1  the operation failed (the message names the result code)\n"
           "  2  usage error: unknown command, missing or malformed argument\n"
           "  3  no card found, or the card went away\n"
           "  4  busy: the desktop program WayfarerlinkConnect or another kitectl holds\n"
           "     the card, another program (such as ModemManager) has its port open,\n"
           "     or the card stayed busy\n"
           "  5  refused: only one PIN or PUK attempt is left (see --force)\n"
           "\n"
           "See kitectl(1).\n";
}

std::string VersionText() {
    // KITE_VERSION comes from kite_version.h.
    return std::string("kitectl ") + KITE_VERSION;
}

std::string GroupHelp(const std::string& group) {
    // Lists only the entries whose first word is the group, in table order.
    return "Usage:\n" + CommandLines(group) + "\nSee 'kitectl --help' and kitectl(1).\n";
}
