// SPDX-License-Identifier: GPL-2.0-or-later
// card: the card's own commands that the library passes through, and raw AT.
#include <vector>

#include "kite/kite.h"
#include "tools/kitectl/command_line.h"
#include "tools/kitectl/command_support.h"
#include "tools/kitectl/commands.h"
#include "tools/kitectl/exit_status.h"

namespace {

// Passes the card's own commands through the library, stores and reads the library's client text
// and number, and sends raw AT commands. The checks bound the inputs before the runs: the client
// text to 1000 characters, the client number to an optionally signed whole number, and an AT
// command to one plain line of at most 1000 characters. --timeout for AT is optional, with a
// default of 10 seconds. The AT answer is split at CR LF into lines, printed as text and, for
// JSON, also as a lines array.
constexpr double kDefaultAtTimeoutSeconds = 10;
// The library sends a command through a 1024-byte buffer with CR LF added.
constexpr size_t kMaxAtCommand = 1000;
// The size of the AT answer buffer, 64 KiB, which is handed to the library together with the
// buffer.
constexpr unsigned kAnswerSize = 64 * 1024;

std::vector<std::string> Lines(const std::string& answer) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < answer.size()) {
        // Without a further CR LF, the rest of the text is the last line. start then skips the two
        // separator bytes, so 'A\r\nB' gives A and B, and a trailing CR LF adds no empty line.
        size_t end = answer.find("\r\n", start);
        if (end == std::string::npos) end = answer.size();
        lines.push_back(answer.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

}  // namespace

// The library keeps one text and one number for the program that uses it
// and never looks at them; they live as long as the library's session, so
// across kitectl runs only while one holds the card.
constexpr size_t kMaxClientString = 1000;

KITECTL_CHECK(CheckClientString) {
    // No text means a read, which needs no check.
    if (args.positionals.empty() || args.positionals[0].size() <= kMaxClientString) return true;
    *error = "the text is at most 1000 characters";
    return false;
}

KITECTL_CHECK(CheckClientValue) {
    if (args.positionals.empty()) return true;
    const std::string& text = args.positionals[0];
    // A leading minus is taken off and the rest must parse as an index, so '-12' is checked as 12.
    const bool negative = !text.empty() && text[0] == '-';
    int value = 0;
    if (ParseIndex(negative ? text.substr(1) : text, &value)) return true;
    *error = "NUMBER is a whole number, not '" + text + "'";
    return false;
}

KITECTL_COMMAND(RunClientString) {
    if (!args.positionals.empty()) {
        const KtResult code = KtSetClientString(args.positionals[0].c_str());
        if (code < 0) return context.out.Fail("storing the text failed", code);
        return ReportDone(context, "Stored.");
    }
    // One byte more than the longest text, to hold the terminating zero.
    std::vector<char> text(kMaxClientString + 1, '\0');
    const KtResult code = KtGetClientString(text.data(), static_cast<unsigned>(text.size()));
    if (code < 0) return context.out.Fail("reading the text failed", code);
    context.out.Print(
        Value::Object().Add("client_string", "Client string", Value::Str(text.data())));
    return ExitOk;
}

KITECTL_COMMAND(RunClientValue) {
    if (!args.positionals.empty()) {
        const std::string& text = args.positionals[0];
        int magnitude = 0;
        // The sign is taken off, the digits are parsed, and the sign is applied again: '-7' stores
        // -7.
        ParseIndex(text[0] == '-' ? text.substr(1) : text, &magnitude);
        const KtResult code = KtSetClientValue(text[0] == '-' ? -magnitude : magnitude);
        if (code < 0) return context.out.Fail("storing the number failed", code);
        return ReportDone(context, "Stored.");
    }
    int value = 0;
    const KtResult code = KtGetClientValue(&value);
    if (code < 0) return context.out.Fail("reading the number failed", code);
    context.out.Print(Value::Object().Add("client_value", "Client value", Value::Int(value)));
    return ExitOk;
}

KITECTL_COMMAND(RunCardCommand) {
    // words[1] names the card command. osrls reads a value, ospds and osudl run, and any other
    // word enables extended error reporting.
    const std::string& which = entry.words[1];
    if (which == "osrls") {
        int value = 0;
        const KtResult code = KtQueryOsrls(&value);
        if (code < 0) return context.out.Fail("AT_OSRLS failed", code);
        context.out.Print(Value::Object().Add("osrls", "OSRLS", Value::Int(value)));
        return ExitOk;
    }
    const KtResult code = which == "ospds"   ? KtExecuteOspds()
                          : which == "osudl" ? KtExecuteOsudl()
                                             : KtEnableExtendedErrorReporting();
    if (code < 0) return context.out.Fail(entry.Name() + " failed", code);
    return ReportDone(context, "Done.");
}

KITECTL_CHECK(CheckAt) {
    const std::string& command = args.positionals[0];
    // An empty command, one over the limit, or one containing control characters is refused.
    if (command.empty() || command.size() > kMaxAtCommand || !IsPlainText(command)) {
        *error = "the command is one line of at most 1000 characters without control characters";
        return false;
    }
    double timeout = 0;
    if (args.Has("--timeout") && !ParseSeconds(args.Get("--timeout"), &timeout)) {
        *error = "--timeout takes a number of seconds";
        return false;
    }
    return true;
}

KITECTL_COMMAND(RunAt) {
    const std::string& command = args.positionals[0];
    double timeout = kDefaultAtTimeoutSeconds;
    if (args.Has("--timeout")) ParseSeconds(args.Get("--timeout"), &timeout);
    std::vector<char> answer(kAnswerSize, '\0');
    // The timeout goes to the library in milliseconds, truncated to an int: 2.5 seconds becomes
    // 2500.
    const KtResult code = KtSendAtCommand(command.c_str(), static_cast<int>(timeout * 1000.0),
                                          answer.data(), kAnswerSize);
    // The answer is split even on failure, so whatever the card returned is printed before the
    // error.
    const std::vector<std::string> lines = Lines(answer.data());
    if (code < 0) {
        for (const std::string& line : lines) context.out.Text(line + "\n");
        return context.out.Fail(command, code);
    }
    Value list = Value::Array();
    for (const std::string& line : lines) {
        list.Push(Value::Str(line));
        context.out.Text(line + "\n");
    }
    context.out.Text("OK\n");
    // JSON output gets the command and its lines as one object, next to the text already written.
    if (context.out.Json()) {
        context.out.Print(
            Value::Object().Add("command", "", Value::Str(command)).Add("lines", "", list));
    }
    return ExitOk;
}
