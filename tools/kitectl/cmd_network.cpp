// SPDX-License-Identifier: GPL-2.0-or-later
// apn, networks, system: the PDP context's APN, operators and the radio
// system selection.
#include <cstdlib>

#include "kite/kite.h"
#include "kite/operations/operator_record.h"
#include "tools/kitectl/command_line.h"
#include "tools/kitectl/command_support.h"
#include "tools/kitectl/commands.h"
#include "tools/kitectl/exit_status.h"
#include "tools/kitectl/session_host.h"

namespace {

// The library accepts PDP contexts 1 to 10; the data connection uses 1.
constexpr int kMaxContext = 10;

// --context N, 1 when absent.
bool ReadContext(const ParsedArgs& args, int* number, std::string* error) {
    *number = 1;
    // Without --context the number stays 1. With it, the value must parse and lie from 1 to
    // kMaxContext, so 0 or 11 return the error.
    if (!args.Has("--context")) return true;
    if (ParseIndex(args.Get("--context"), number) && *number >= 1 && *number <= kMaxContext) {
        return true;
    }
    *error = "--context takes a number from 1 to 10";
    return false;
}

// The technology word of 'networks select': the card's choice when absent.
bool ReadTechnology(const ParsedArgs& args, int* technology, std::string* error) {
    *technology = 0;
    // The technology word is the second positional, after the network code. gsm gives 1, umts
    // gives 2, and no word leaves 0.
    if (args.positionals.size() < 2) return true;
    const std::string& word = args.positionals[1];
    if (word == "gsm" || word == "umts") {
        *technology = word == "gsm" ? 1 : 2;
        return true;
    }
    *error = "the technology is 'gsm' or 'umts', not '" + word + "'";
    return false;
}

// Any status other than 1, 2 or 3, including 0, shows as unknown.
const char* NetworkStatusText(int status) {
    switch (status) {
        case 1:
            return "available";
        case 2:
            return "current";
        case 3:
            return "forbidden";
        default:
            return "unknown";
    }
}

// MCC and MNC written together: five or six digits.
bool IsOperatorCode(const std::string& text) {
    // Only length and digits are checked: 00101 and 310410 pass, while 0010 (too short) or 00a01
    // fail.
    if (text.size() < 5 || text.size() > 6) return false;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

}  // namespace

KITECTL_CHECK(CheckApn) {
    int number = 1;
    if (!ReadContext(args, &number, error)) return false;
    // The context number is checked even when no APN is given, i.e. when the APN is read rather
    // than set.
    if (args.positionals.empty()) return true;
    const std::string& apn = args.positionals[0];
    if (KtCheckApnText(apn.c_str()) == KtTextFits) {
        return true;
    }
    *error = "'" + apn + "' is not an APN: an APN is at most 100 letters, digits, '.' and '-'";
    return false;
}

KITECTL_CHECK(CheckNetworksSelect) {
    // Both the network code and the optional technology word are checked here, so
    // RunNetworksSelect can drop ReadTechnology's error text.
    if (!IsOperatorCode(args.positionals[0])) {
        *error = "'" + args.positionals[0] + "' is not a network code (MCC and MNC: 5 or 6 digits)";
        return false;
    }
    int technology = 0;
    return ReadTechnology(args, &technology, error);
}

KITECTL_CHECK(CheckSystemSet) {
    int mode = 0;
    // A MODE that does not parse or is above 255 is refused here. RunSystemSet parses it again
    // without a check.
    if (ParseIndex(args.positionals[0], &mode) && mode <= 255) return true;
    *error = "MODE is a number from 0 to 255, not '" + args.positionals[0] + "'";
    return false;
}

KITECTL_COMMAND(RunApnGet) {
    int number = 1;
    std::string unused;
    // The error text is dropped, because --context is the value CheckApn checks with the same
    // function.
    ReadContext(args, &number, &unused);
    char apn[256] = {};
    const KtResult code = KtGetPdpContext(number, apn, sizeof apn);
    if (code < 0) return context.out.Fail("reading the APN failed", code);
    context.out.Print(Value::Object()
                          .Add("context", "Context", Value::Int(number))
                          .Add("apn", "APN", *apn ? Value::Str(apn) : Value::Null("none")));
    return ExitOk;
}

KITECTL_COMMAND(RunApnSet) {
    int number = 1;
    std::string unused;
    ReadContext(args, &number, &unused);
    const std::string& apn = args.positionals[0];
    const KtResult code = KtSetPdpContext(number, apn.c_str());
    if (code < 0) return context.out.Fail("storing the APN failed", code);
    return ReportDone(context,
                      "APN of context " + std::to_string(number) + " set to '" + apn + "'.");
}

KITECTL_COMMAND(RunNetworksCurrent) {
    if (!context.hosted) LetTheLibrarySettle();
    Value report = Value::Object();
    char name[64] = {};
    int technology = 0;
    // The technology comes from this same call, so a failure of the call also turns the technology
    // into a failure note.
    KtResult code = KtGetOperatorName(name, sizeof name, &technology);
    report.Add("operator", "Operator",
               code < 0 ? Value::Null(FailureNote(code))
               : *name  ? Value::Str(name)
                        : Value::Null("none"));
    report.Add("operator_code", "Operator code", OperatorCodeField());
    report.Add("technology", "Technology", NameOrFailure(code, TechnologyText(technology)));
    int mode = 0;
    code = KtGetNetworkSelectionMode(&mode);
    // The selection mode appears twice: as text under a label, and as the raw number with an empty
    // label.
    report.Add("selection", "Selection", NameOrFailure(code, SelectionModeText(mode)))
        .Add("selection_mode", "", IntOrFailure(code, mode));
    int attached = 0;
    code = KtGetPacketAttachState(&attached);
    report.Add("attached", "Packet attached",
               code < 0 ? Value::Null(FailureNote(code)) : Value::Bool(attached != 0));
    context.out.Print(report);
    return ExitOk;
}

KITECTL_COMMAND(RunNetworksScan) {
    context.out.Progress("Scanning for networks (this may take a few minutes)...");
    OperatorRecord* list = nullptr;
    unsigned count = 0;
    // The library allocates the list. It is released with KtFreeMemory only after every entry has
    // been copied into values.
    const KtResult code = KtScanNetworks(&list, &count);
    context.out.EndProgress();
    if (code < 0) return context.out.Fail("the network scan failed", code);
    Value networks = Value::Array();
    for (unsigned i = 0; i < count; ++i) {
        const OperatorRecord& record = list[i];
        // The digits select the network: "00102" is not 102.
        char digits[8] = {};
        // The buffer is zeroed, so an entry whose digits are not filled in shows an empty code.
        KtGetScanEntryDigits(i, digits, sizeof digits);
        networks.Push(Value::Object()
                          .Add("code", "", Value::Int(record.operatorCode))
                          .Add("digits", "Code", Value::Str(digits))
                          .Add("status", "Status", Value::Str(NetworkStatusText(record.status)))
                          .Add("long_name", "Name", Value::Str(record.longName))
                          .Add("short_name", "Short", Value::Str(record.shortName))
                          .Add("technology", "Technology",
                               Value::Str(TechnologyText(record.accessTechnology))));
    }
    KtFreeMemory(list);
    // With no networks, plain output prints only the sentence, while JSON still prints an empty
    // networks array.
    if (count == 0) context.out.Text("No networks found.\n");
    if (count > 0 || context.out.Json()) {
        context.out.Print(Value::Object().Add("networks", "Networks", networks));
    }
    return ExitOk;
}

KITECTL_COMMAND(RunNetworksSelect) {
    const std::string& code = args.positionals[0];
    int technology = 0;
    std::string unused;
    ReadTechnology(args, &technology, &unused);
    context.out.Progress("Registering with " + code + "...");
    // The code goes to the library as text, so a code such as 00101 keeps its leading zeros.
    const KtResult result = KtSelectNetworkByCode(1, code.c_str(), technology);
    context.out.EndProgress();
    if (result < 0) return context.out.Fail("selecting network " + code + " failed", result);
    return ReportDone(context, "Selected network " + code + ".");
}

KITECTL_COMMAND(RunNetworksAuto) {
    const KtResult code = KtSelectNetwork(0, 0, 0);
    if (code < 0) return context.out.Fail("automatic network selection failed", code);
    return ReportDone(context, "Automatic network selection.");
}

KITECTL_COMMAND(RunSystemGet) {
    int supported = 0;
    KtResult code = KtIsSystemSelectionSupported(&supported);
    // Not knowing whether selection is supported ends the command, but a failing mode read only
    // leaves a failure note in the mode field.
    if (code < 0) return context.out.Fail("reading the system selection failed", code);
    Value report = Value::Object();
    report.Add("supported", "Selectable", Value::Bool(supported != 0));
    int mode = 0;
    code = KtGetSystemSelection(&mode);
    report.Add("mode", "Mode", IntOrFailure(code, mode));
    context.out.Print(report);
    return ExitOk;
}

KITECTL_COMMAND(RunSystemSet) {
    int mode = 0;
    // The result of parsing again is not checked, because CheckSystemSet refused a MODE that does
    // not parse or is above 255.
    ParseIndex(args.positionals[0], &mode);
    const KtResult code = KtSetSystemSelection(mode);
    if (code < 0) return context.out.Fail("setting the system selection failed", code);
    return ReportDone(context, "System selection mode " + std::to_string(mode) + ".");
}
