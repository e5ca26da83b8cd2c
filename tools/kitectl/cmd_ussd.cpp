// SPDX-License-Identifier: GPL-2.0-or-later
// ussd: balance queries and the operator's menus.
#include <string>

#include "kite/kite.h"
#include "profile/text_problem.h"
#include "tools/kitectl/command_line.h"
#include "tools/kitectl/command_support.h"
#include "tools/kitectl/commands.h"
#include "tools/kitectl/exit_status.h"

namespace {

// Used only in the answer-check error wording, as the limit handed to TextProblemWords.
constexpr int kMaxText = 160;

// The same word appears in the text output and in the JSON "status" field. Codes not listed become
// "unknown", while JSON still carries the raw number as "status_code".
const char* StatusText(int status) {
    switch (status) {
        case UssdDone:
            return "done";
        case UssdActionNeeded:
            return "menu";
        case UssdEndedByNetwork:
            return "ended by the network";
        case UssdOtherClient:
            return "answered elsewhere";
        case UssdNotSupported:
            return "not supported";
        case UssdTimedOut:
            return "network time-out";
        default:
            return "unknown";
    }
}

// The reply as a paragraph for people; status and text as fields for scripts.
int PrintReply(Context& context, const UssdReply& reply) {
    // An empty reply text prints nothing here; the status line below then stands in for it.
    if (reply.text[0] != '\0') context.out.Text(std::string(reply.text) + "\n");
    // A finished reply that has text prints only that text. A menu adds the hint on how to answer,
    // and any other status, or an empty text, adds the status word in parentheses.
    if (reply.status == UssdActionNeeded) {
        context.out.Text("(The network waits for an answer: kitectl ussd reply TEXT)\n");
    } else if (reply.status != UssdDone || reply.text[0] == '\0') {
        context.out.Text(std::string("(") + StatusText(reply.status) + ")\n");
    }
    // The structured object is added only when JSON output was asked for.
    if (context.out.Json()) {
        context.out.Print(Value::Object()
                              .Add("status", "", Value::Str(StatusText(reply.status)))
                              .Add("status_code", "", Value::Int(reply.status))
                              .Add("text", "", Value::Str(reply.text)));
    }
    return ExitOk;
}

}  // namespace

KITECTL_CHECK(CheckUssdCode) {
    // positionals[0] exists because the entry requires exactly one positional, and the count is
    // checked before this check runs.
    const std::string& code = args.positionals[0];
    const bool good = KtCheckUssdCodeText(code.c_str()) == KtTextFits;
    if (!good) *error = "'" + code + "' is not a USSD code (1 to 160 digits, * and #)";
    return good;
}

KITECTL_CHECK(CheckUssdReply) {
    // Any value other than KtTextFits is a problem code, which TextProblemWords turns into words.
    const int problem = KtCheckUssdAnswerText(args.positionals[0].c_str());
    if (problem == KtTextFits) return true;
    *error = "the answer " + TextProblemWords(problem, kMaxText) +
             " (1 to 160 characters of the GSM alphabet that a command carries: no quotes or "
             "control characters, no @ _ $, no letter whose GSM code is a control such as an "
             "accented e, nothing that needs the escape such as [ ] { } or the euro sign)";
    return false;
}

KITECTL_COMMAND(RunUssdSend) {
    // The reply is zeroed so its text reads as empty if the library fills nothing in; a negative
    // KtResult ends the run before the reply is used.
    UssdReply reply = {};
    const KtResult code = KtSendUssd(args.positionals[0].c_str(), &reply);
    if (code < 0) return context.out.Fail("the USSD request failed", code);
    return PrintReply(context, reply);
}

KITECTL_COMMAND(RunUssdReply) {
    UssdReply reply = {};
    const KtResult code = KtAnswerUssd(args.positionals[0].c_str(), &reply);
    if (code < 0) return context.out.Fail("answering the network failed", code);
    return PrintReply(context, reply);
}

KITECTL_COMMAND(RunUssdCancel) {
    // It takes no arguments and ends whatever USSD session the card has open.
    const KtResult code = KtCancelUssd();
    if (code < 0) return context.out.Fail("ending the USSD session failed", code);
    return ReportDone(context, "USSD session ended.");
}
