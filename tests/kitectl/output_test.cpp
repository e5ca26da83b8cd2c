// SPDX-License-Identifier: GPL-2.0-or-later
// Texts for people pass one filter before they reach a terminal: what a
// message or a card answer carries can neither retitle, ring, move the
// cursor nor clear the screen.
#include "tools/kitectl/output.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "support/locale_guard.h"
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

// The C1 controls by the locale's character set: bytes 0x80 to 0x9F in a
// single-byte locale; in UTF-8 (and in the C locale, whose text is read as
// UTF-8) the characters U+0080 to U+009F and each byte of a broken sequence.
TEST(KitectlOutput, C1ControlsAreBlankedInEveryLocale) {
    struct Row {
        const char* what;
        std::string in;
        std::string utf8;    // also the C locale's
        std::string latin9;  // ISO 8859-15
    } rows[] = {
        {"CSI byte",
         "a\x9b"
         "2Jb",
         "a 2Jb", "a 2Jb"},
        {"next line byte", "a\x85z", "a z", "a z"},
        {"both ends of the range", "\x80\x9f", "  ", "  "},
        {"CSI character",
         "a\xc2\x9b"
         "2J",
         "a 2J", "a\xc2 2J"},
        {"next line character", "\xc2\x85", " ", "\xc2 "},
        {"no-break space", "a\xc2\xa0z", "a\xc2\xa0z", "a\xc2\xa0z"},
        // UTF-8 letters; read as Latin-9 bytes, those among them in the
        // range go.
        {"letters", "Gr\xc3\xbc\xc3\x9f\x65 \xe2\x82\xac", "Gr\xc3\xbc\xc3\x9f\x65 \xe2\x82\xac",
         "Gr\xc3\xbc\xc3 e \xe2 \xac"},
        {"Latin-9 letters", "Gr\xfc\xdf\x65 \xa4", "Gr  e  ", "Gr\xfc\xdf\x65 \xa4"},
        {"overlong slash", "\xc0\xaf", "  ", "\xc0\xaf"},
        {"surrogate", "\xed\xa0\x80", "   ", "\xed\xa0 "},
        {"cut at the end", "ab\xe2\x82", "ab  ", "ab\xe2 "},
        {"escape stays blanked", "\x1b[2J", " [2J", " [2J"},
    };
    const struct {
        const char* name;
        bool latin9;
    } locales[] = {{kUtf8Locale, false}, {"C", false}, {kLatin9Locale, true}};
    for (const auto& locale : locales) {
        LocaleGuard guard(locale.name);
        REQUIRE_LOCALE(guard, locale.name);
        for (const Row& row : rows) {
            EXPECT_EQ(ForTerminal(row.in), locale.latin9 ? row.latin9 : row.utf8)
                << locale.name << ": " << row.what;
        }
    }
}

// JSON is UTF-8 in every locale; the C1 controls are escaped like the C0
// ones, whether they came as UTF-8 or as bytes of a single-byte locale.
TEST(KitectlOutput, JsonEscapesC1Controls) {
    {
        LocaleGuard guard(kUtf8Locale);
        REQUIRE_LOCALE(guard, kUtf8Locale);
        EXPECT_EQ(JsonQuote("a\xc2\x9b"
                            "2J\xc2\x85\xc2\x80\xc2\x9f\x7f\xc2\xa0"),
                  "\"a\\u009b2J\\u0085\\u0080\\u009f\\u007f\xc2\xa0\"");
        EXPECT_EQ(JsonQuote("a\x9b"), "\"a\xef\xbf\xbd\"");
    }
    {
        LocaleGuard guard(kLatin9Locale);
        REQUIRE_LOCALE(guard, kLatin9Locale);
        EXPECT_EQ(JsonQuote("\x9b"
                            "2J\x85\xa4"),
                  "\"\\u009b2J\\u0085\xe2\x82\xac\"");
    }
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
