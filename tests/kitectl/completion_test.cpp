// SPDX-License-Identifier: GPL-2.0-or-later
// The bash completion knows the same commands as the program.
#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "kitectl/kitectl_fixture.h"
#include "support/private_network.h"
#include "tools/kitectl/command_line.h"

namespace {

// What the completion offers for a command line ending in the word current.
std::set<std::string> Completions(const std::string& line, const std::string& current = "") {
    // The script sources the completion file and sets COMP_WORDS to the given words plus the
    // current word in single quotes. It points COMP_CWORD at that last word, calls _kitectl and
    // prints each COMPREPLY entry on its own line. The line is spliced in unquoted, so bash splits
    // its words at spaces.
    const std::string script = std::string("source '") + KITE_TEST_SOURCE_DIR +
                               "/scripts/completion/kitectl.bash'\n"
                               "COMP_WORDS=(" +
                               line + " '" + current +
                               "')\n"
                               "COMP_CWORD=$(( ${#COMP_WORDS[@]} - 1 ))\n"
                               "_kitectl kitectl '' ''\n"
                               "printf '%s\\n' \"${COMPREPLY[@]}\"\n";
    // --norc keeps the user's start-up files out of the shell. Empty output lines are dropped, so
    // an empty COMPREPLY gives an empty set.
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
    // The first word of each command entry is its group; right after "kitectl" the completion must
    // offer exactly the set of groups.
    for (const CommandEntry& entry : AllCommands()) groups.insert(entry.words.front());
    EXPECT_EQ(Completions("kitectl"), groups);
    for (const std::string& group : groups) {
        std::set<std::string> subcommands;
        for (const CommandEntry& entry : AllCommands()) {
            if (entry.words.front() == group && entry.words.size() > 1) {
                subcommands.insert(entry.words[1]);
            }
        }
        // Groups without a second word have nothing more to complete. The "--json" placed before
        // the group checks that a leading global option does not shift which word counts as the
        // command.
        if (subcommands.empty()) continue;
        EXPECT_EQ(Completions("kitectl --json " + group), subcommands) << group;
    }
    // After "bands set" and a band name, the completion offers the two states.
    EXPECT_EQ(Completions("kitectl bands set EGSM"), (std::set<std::string>{"on", "off"}));
}

// Every option a command takes, and the global ones, after a dash.
TEST(KitectlCompletion, OffersEveryOptionOfEachCommand) {
    // With the current word "-", every global option and each flag and valued option of the
    // command must be offered; extra offers are not checked.
    const std::set<std::string> globals = {"--json", "-log",   "--log",    "--card-timeout",
                                           "-h",     "--help", "--version"};
    for (const CommandEntry& entry : AllCommands()) {
        std::string line = "kitectl";
        for (const std::string& word : entry.words) line += " " + word;
        const std::set<std::string> offered = Completions(line, "-");
        for (const std::string& option : globals) {
            EXPECT_EQ(offered.count(option), 1u) << line << ": " << option;
        }
        for (const auto* options : {&entry.flags, &entry.valued}) {
            for (const std::string& option : *options) {
                EXPECT_EQ(offered.count(option), 1u) << line << ": " << option;
            }
        }
    }
}

// The values of the options that take one of a few words.
TEST(KitectlCompletion, OffersTheValuesOfWordOptions) {
    EXPECT_EQ(Completions("kitectl sms send +4917012345 --coding"),
              (std::set<std::string>{"auto", "gsm", "8bit", "ucs2"}));
    EXPECT_EQ(Completions("kitectl sms write +4917012345 --class"),
              (std::set<std::string>{"0", "1", "2", "3"}));
    // A partial current word "o" leaves only the words that begin with it.
    EXPECT_EQ(Completions("kitectl radio", "o"), (std::set<std::string>{"on", "off"}));
}

}  // namespace
