// SPDX-License-Identifier: GPL-2.0-or-later
// The bash completion knows the same commands as the program.
#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "kitectl/kitectl_fixture.h"
#include "support/private_network.h"
#include "tools/kitectl/command_line.h"

namespace {

// What the completion offers for a command line ending in the empty word.
std::set<std::string> Completions(const std::string& line) {
    const std::string script = std::string("source '") + KITE_TEST_SOURCE_DIR +
                               "/scripts/completion/kitectl.bash'\n"
                               "COMP_WORDS=(" +
                               line +
                               " '')\n"
                               "COMP_CWORD=$(( ${#COMP_WORDS[@]} - 1 ))\n"
                               "_kitectl kitectl '' ''\n"
                               "printf '%s\\n' \"${COMPREPLY[@]}\"\n";
    const ProgramOutput result = Capture({"/bin/bash", "--norc", "-c", script});
    std::set<std::string> words;
    std::istringstream lines(result.output);
    for (std::string word; std::getline(lines, word);) {
        if (!word.empty()) words.insert(word);
    }
    return words;
}

TEST(KitectlCompletion, OffersEveryCommandAndSubcommand) {
    std::set<std::string> groups;
    for (const CommandEntry& entry : AllCommands()) groups.insert(entry.words.front());
    EXPECT_EQ(Completions("kitectl"), groups);
    for (const std::string& group : groups) {
        std::set<std::string> subcommands;
        for (const CommandEntry& entry : AllCommands()) {
            if (entry.words.front() == group && entry.words.size() > 1) {
                subcommands.insert(entry.words[1]);
            }
        }
        if (subcommands.empty()) continue;
        EXPECT_EQ(Completions("kitectl --json " + group), subcommands) << group;
    }
    EXPECT_EQ(Completions("kitectl bands set EGSM"), (std::set<std::string>{"on", "off"}));
}

}  // namespace
