// card: the card's own commands that the library passes through, and raw AT.
#include <vector>

#include "kite/kite.h"
#include "tools/kitectl/command_line.h"
#include "tools/kitectl/command_support.h"
#include "tools/kitectl/commands.h"
#include "tools/kitectl/exit_status.h"

namespace {

constexpr double kDefaultAtTimeoutSeconds = 10;
// The library sends a command through a 1024-byte buffer with CR LF added.
constexpr size_t kMaxAtCommand = 1000;
constexpr unsigned kAnswerSize = 64 * 1024;

std::vector<std::string> Lines(const std::string& answer) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < answer.size()) {
        size_t end = answer.find("\r\n", start);
        if (end == std::string::npos) end = answer.size();
        lines.push_back(answer.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

}  // namespace

KITECTL_COMMAND(RunCardCommand) {
    const std::string& which = spec.words[1];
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
    if (code < 0) return context.out.Fail(spec.Name() + " failed", code);
    return ReportDone(context, "Done.");
}

KITECTL_CHECK(CheckAt) {
    const std::string& command = args.positionals[0];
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
    const KtResult code = KtSendAtCommand(command.c_str(), static_cast<int>(timeout * 1000.0),
                                          answer.data(), kAnswerSize);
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
    if (context.out.Json()) {
        context.out.Print(
            Value::Object().Add("command", "", Value::Str(command)).Add("lines", "", list));
    }
    return ExitOk;
}
