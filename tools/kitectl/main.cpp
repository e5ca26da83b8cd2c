// SPDX-License-Identifier: GPL-2.0-or-later
// kitectl: the modem card's functions from the command line.
#include <signal.h>

#include <clocale>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/kitectl/command_line.h"
#include "tools/kitectl/exit_status.h"
#include "tools/kitectl/output.h"
#include "tools/kitectl/runner.h"

int main(int argc, char** argv) {
    // A reader that goes away must not kill a run that holds the card.
    signal(SIGPIPE, SIG_IGN);
    // Message texts are converted with the user's character set.
    std::setlocale(LC_CTYPE, "");

    const std::vector<std::string> arguments(argv + 1, argv + argc);
    Invocation invocation;
    std::string error;
    const bool parsed = ParseInvocation(arguments, &invocation, &error);
    Output out(stdout, stderr, invocation.global.json);
    if (invocation.global.version) {
        std::printf("%s\n", VersionText().c_str());
        return ExitOk;
    }
    if (invocation.global.help) {
        const std::string text =
            invocation.group.empty() ? HelpText() : GroupHelp(invocation.group);
        std::fputs(text.c_str(), stdout);
        return ExitOk;
    }
    if (!parsed) return out.Usage(error);
    return RunInvocation(invocation, out);
}
