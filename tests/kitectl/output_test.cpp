// SPDX-License-Identifier: GPL-2.0-or-later
// Texts for people pass one filter before they reach a terminal: what a
// message or a card answer carries can neither retitle, ring, move the
// cursor nor clear the screen.
#include "tools/kitectl/output.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "tools/kitectl/value.h"

TEST(KitectlOutput, ControlCharactersAreNeutralised) {
    struct Case {
        std::string in;
        std::string out;
    } cases[] = {
        {"plain text", "plain text"},
        {"two\nlines\tand a tab", "two\nlines\tand a tab"},
        {"\x1b]0;owned\x07\x1b[2J", " ]0;owned  [2J"},
        {"over\rwrite", "over write"},
        {"bell\x07 and delete\x7f", "bell  and delete "},
        {"c1 \xc2\x9b"
         "2J",
         "c1  2J"},
        {"caf\xc3\xa9 \xc2\xa0", "caf\xc3\xa9 \xc2\xa0"},  // ordinary UTF-8 stays
    };
    for (const Case& c : cases) EXPECT_EQ(ForTerminal(c.in), c.out) << c.in;
}

// The raw paths (a message body, a monitor line, a note) and the tables and
// "Label: value" lines all go through it.
TEST(KitectlOutput, TextAndNotesAreFiltered) {
    char* outText = nullptr;
    char* errText = nullptr;
    size_t outSize = 0, errSize = 0;
    FILE* out = open_memstream(&outText, &outSize);
    FILE* err = open_memstream(&errText, &errSize);
    {
        Output output(out, err, false);
        output.Text("message: \x1b[2Jhello\n");
        output.Note("from \x1b]0;x\x07");
        output.Print(Value::Object().Add("name", "Operator",
                                         Value::Str("net\xc2\x9b"
                                                    "2J")));
        output.Flush();
    }
    std::fclose(out);
    std::fclose(err);
    EXPECT_EQ(std::string(outText, outSize), "message:  [2Jhello\nOperator: net 2J\n");
    EXPECT_EQ(std::string(errText, errSize), "from  ]0;x \n");
    free(outText);
    free(errText);
}
