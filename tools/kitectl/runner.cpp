// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/kitectl/runner.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "kite/frame/log.h"
#include "kite/kite.h"
#include "tools/kitectl/card_locks.h"
#include "tools/kitectl/control_channel.h"
#include "tools/kitectl/exit_status.h"
#include "tools/kitectl/secret_input.h"
#include "tools/kitectl/session_host.h"
#include "tools/kitectl/stop_signal.h"

namespace {

constexpr size_t kMaxStdinText = 4096;

// The message text of 'sms send' / 'sms write' when it is not on the
// command line: all of standard input, without one final line end.
bool FillTextFromStdin(const CommandEntry& entry, ParsedArgs& args, std::string* error) {
    if (entry.textFromStdin < 0 ||
        static_cast<int>(args.positionals.size()) > entry.textFromStdin) {
        return true;
    }
    if (isatty(STDIN_FILENO)) std::fputs("Type the message, end with Ctrl-D:\n", stderr);
    std::string text;
    char buffer[512];
    ssize_t n;
    while ((n = read(STDIN_FILENO, buffer, sizeof buffer)) > 0) {
        text.append(buffer, static_cast<size_t>(n));
        if (text.size() > kMaxStdinText) {
            *error = entry.Name() + ": the text on standard input is far too long";
            return false;
        }
    }
    if (!text.empty() && text.back() == '\n') text.pop_back();
    if (!text.empty() && text.back() == '\r') text.pop_back();
    args.positionals.push_back(text);
    return true;
}

// Everything but monitor, which prints what happens in its own session.
bool Forwardable(const CommandEntry& entry) {
    return entry.words.front() != "monitor";
}

// Runs the command on a session of this process's own; kServedElsewhere
// when a kitectl that holds the card starts to listen before handOverUntil.
int RunHere(Invocation& invocation, Output& out, const std::string& channel,
            std::chrono::steady_clock::time_point handOverUntil) {
    const CommandEntry& entry = *invocation.command;
    std::string error;
    if (!FillTextFromStdin(entry, invocation.args, &error)) return out.Usage(error);
    const bool setUp = entry.needsDevice || invocation.args.Has("--init");
    // An interrupt while a holding command starts is taken up once it holds
    // the card, so that what it started is ended in order.
    if (entry.kind == CommandKind::Holding) StopSignal::Instance().Install();
    SessionHost host(out, invocation.global.cardTimeoutSeconds, RunHandedOver);
    const int started = host.Start(setUp, [&] {
        return std::chrono::steady_clock::now() < handOverUntil && HolderListening(channel);
    });
    if (started != ExitOk) return started;
    Context context{out, false, &host};
    return entry.run(context, entry, invocation.args);
}

}  // namespace

int RunInvocation(Invocation& invocation, Output& out) {
    // The library's switch, and this program's copy of the helpers' own.
    KtSetLog(invocation.global.log ? 1 : 0, nullptr);
    KtSetLogging(invocation.global.log);
    const CommandEntry& entry = *invocation.command;
    // The user's database has its own locking; the card is not asked.
    if (entry.kind == CommandKind::Records) {
        Context context{out, false, nullptr};
        return entry.run(context, entry, invocation.args);
    }

    const std::string channel = ControlSocketName(CardName());
    // Hand-overs end with the card's time-out, so a holder that listens but
    // never answers cannot keep this run going round.
    const auto handOverUntil =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<long long>(
                                               invocation.global.cardTimeoutSeconds * 1000));
    for (;;) {
        // A kitectl that keeps the card (monitor, connect, a call) runs the
        // command for us.
        if (HolderListening(channel)) {
            if (!Forwardable(entry)) {
                return out.Refuse(
                    "busy: another kitectl holds the card (monitor needs it to itself)", ExitBusy);
            }
            std::string error;
            if (!FillAllSecrets(entry, invocation.args, &error)) {
                return out.Usage(entry.Name() + ": " + error);
            }
            if (!FillTextFromStdin(entry, invocation.args, &error)) return out.Usage(error);
            int status = ExitFailed;
            switch (ForwardToHolder(channel, invocation.ForwardArgv(), stdout, stderr, &status)) {
                case ForwardOutcome::Done:
                    return status;
                case ForwardOutcome::Broken:
                    return out.Refuse("the kitectl that holds the card ended during the command",
                                      ExitFailed);
                case ForwardOutcome::NoHolder:
                    break;
            }
        }
        // Here, waiting for a card another program holds; a kitectl that
        // holds it and starts to listen meanwhile gets the command.
        const int status = RunHere(invocation, out, channel, handOverUntil);
        if (status != kServedElsewhere) return status;
    }
}

int RunHandedOver(const std::vector<std::string>& argv, std::string* out, std::string* err) {
    char* outText = nullptr;
    char* errText = nullptr;
    size_t outSize = 0, errSize = 0;
    FILE* outStream = open_memstream(&outText, &outSize);
    FILE* errStream = open_memstream(&errText, &errSize);
    if (outStream == nullptr || errStream == nullptr) {
        if (outStream) std::fclose(outStream);
        if (errStream) std::fclose(errStream);
        std::free(outText);
        std::free(errText);
        *err = "kitectl: out of memory\n";
        return ExitFailed;
    }
    int status = ExitOk;
    {
        Invocation invocation;
        std::string error;
        const bool parsed = ParseInvocation(argv, &invocation, &error);
        Output output(outStream, errStream, invocation.global.json);
        if (!parsed || invocation.command == nullptr) {
            status = output.Usage(parsed ? "no command given" : error);
        } else {
            Context context{output, true, nullptr};
            status = invocation.command->run(context, *invocation.command, invocation.args);
        }
        output.Flush();
    }
    std::fclose(outStream);
    std::fclose(errStream);
    out->assign(outText, outSize);
    err->assign(errText, errSize);
    std::free(outText);
    std::free(errText);
    return status;
}
