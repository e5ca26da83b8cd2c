// SPDX-License-Identifier: GPL-2.0-or-later
// The "+COPS" answer parsers, one row per answer form the card may send,
// quirks included; and the scan's record block.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "kite/frame/kt_string.h"
#include "kite/frame/result.h"
#include "kite/operations/operator_answers.h"
#include "kite/operations/operator_list.h"
#include "kite/transport/line.h"
#include "support/log_capture.h"

namespace {

// Expected values for one record; technology is compared with the record's accessTechnology.
struct Record {
    int code;
    int status;
    std::string longName;
    std::string shortName;
    int technology;
};

// Field-by-field comparison of expected and parsed records, names included.
bool operator==(const Record& a, const OperatorRecord& b) {
    return a.code == b.operatorCode && a.status == b.status && a.longName == b.longName &&
           a.shortName == b.shortName && a.technology == b.accessTechnology;
}

// One scan answer line with its expected result and the records it must leave. withAct says
// whether entries carry an access-technology field.
struct ScanCase {
    const char* what;
    std::string line;
    bool withAct;
    KtResult result;
    std::vector<Record> records;
};

// Parses the line and returns the result code; the records land in list.
template <typename Parse>
KtResult ParseLine(const std::string& text, Parse parse) {
    GSM::Line line(text.c_str());
    try {
        parse(line);
    } catch (KtResult code) {
        return code;
    }
    return KtSuccess;
}

void ExpectRecords(const GSM::OperatorList& list, const std::vector<Record>& expected,
                   const char* what) {
    // This ASSERT leaves only this helper, so the calling loop goes on with its remaining cases.
    ASSERT_EQ(list.Count(), expected.size()) << what;
    for (unsigned i = 0; i < list.Count(); ++i) {
        // On a mismatch, prints the parsed record in the same field order as Record.
        EXPECT_TRUE(expected[i] == list[i])
            << what << ": record " << i << " is " << list[i].operatorCode << " " << list[i].status
            << " [" << list[i].longName << "] [" << list[i].shortName << "] "
            << list[i].accessTechnology;
    }
}

}  // namespace

TEST(ScanListLine, EveryAnswerForm) {
    // The mode and format lists that follow the operators. The parser must pass over them without
    // adding records.
    const std::string tail = ",,(0,1,2,3,4),(0,1,2)";
    // An entry is status, long name, short name, quoted code and, on UMTS cards, AcT. A missing
    // AcT, or AcT 0 or 1, is stored as 1, and AcT 2 stays 2. On a failure the records before it
    // stay, as in the third-code case.
    const std::vector<ScanCase> cases = {
        {"two operators with AcT, then the mode and format lists",
         "+COPS: (2,\"Wayfarer One\",\"WF1\",\"26201\",2),(1,\"Second Net\",\"SN2\",\"26202\",0)" +
             tail,
         true,
         KtSuccess,
         {{26201, 2, "Wayfarer One", "WF1", 2}, {26202, 1, "Second Net", "SN2", 1}}},
        {"AcT 1 (GSM compact) reads as GSM",
         "+COPS: (3,\"Compact\",\"CP\",\"26203\",1)" + tail,
         true,
         KtSuccess,
         {{26203, 3, "Compact", "CP", 1}}},
        {"card without UMTS writes no AcT",
         "+COPS: (2,\"A Net\",\"AN\",\"26201\"),(0,\"B Net\",\"BN\",\"310410\")" + tail,
         false,
         KtSuccess,
         {{26201, 2, "A Net", "AN", 1}, {310410, 0, "B Net", "BN", 1}}},
        {"an entry without AcT on a UMTS card",
         "+COPS: (2,\"A Net\",\"AN\",\"26201\",2),(1,\"B Net\",\"BN\",\"26202\")" + tail,
         true,
         KtErrorUnexpectedAnswer,
         {{26201, 2, "A Net", "AN", 2}}},
        {"AcT on a card without UMTS",
         "+COPS: (2,\"A Net\",\"AN\",\"26201\",2)" + tail,
         false,
         KtErrorUnexpectedAnswer,
         {}},
        {"third code not in quotes",
         "+COPS: (2,\"A\",\"a\",\"26201\",2),(1,\"B\",\"b\",\"26202\",2),(1,\"C\",\"c\",26203,2)" +
             tail,
         true,
         KtErrorUnexpectedAnswer,
         {{26201, 2, "A", "a", 2}, {26202, 1, "B", "b", 2}}},
        {"names cut to 16 and 8 characters",
         "+COPS: (1,\"ABCDEFGHIJKLMNOPQRST\",\"123456789\",\"26201\",2)" + tail,
         true,
         KtSuccess,
         {{26201, 1, "ABCDEFGHIJKLMNOP", "12345678", 2}}},
        {"CR and LF inside a quoted name (quote mode)",
         "+COPS: (1,\"Line\r\nTwo\",\"L2\",\"26201\",2)" + tail,
         true,
         KtSuccess,
         {{26201, 1, "Line\r\nTwo", "L2", 2}}},
        {"empty names",
         "+COPS: (1,\"\",\"\",\"26201\",2)" + tail,
         true,
         KtSuccess,
         {{26201, 1, "", "", 2}}},
        {"blanks before names and numbers",
         "+COPS: ( 1, \"A\", \"a\",\" 26201\", 2)" + tail,
         true,
         KtSuccess,
         {{26201, 1, "A", "a", 2}}},
        {"a blank before the code's quote",
         "+COPS: (1,\"A\",\"a\", \"26201\",2)" + tail,
         true,
         KtErrorUnexpectedAnswer,
         {}},
        {"no operator at all", "+COPS: " + tail, true, KtSuccess, {}},
        {"last entry ends the line",
         "+COPS: (2,\"A\",\"a\",\"26201\",2)",
         true,
         KtSuccess,
         {{26201, 2, "A", "a", 2}}},
        {"missing closing parenthesis",
         "+COPS: (2,\"A\",\"a\",\"26201\",2" + tail,
         true,
         KtErrorUnexpectedAnswer,
         {}},
        {"without the blank after the colon",
         "+COPS:(2,\"A\",\"a\",\"26201\",2)" + tail,
         true,
         KtErrorUnexpectedAnswer,
         {}},
        {"code beyond int",
         "+COPS: (2,\"A\",\"a\",\"99999999999\",2)" + tail,
         true,
         KtErrorUnexpectedAnswer,
         {}},
        {"a negative status",
         "+COPS: (-1,\"A\",\"a\",\"26201\",2)" + tail,
         true,
         KtErrorUnexpectedAnswer,
         {}},
        {"an error text instead", "ERROR", true, KtErrorUnexpectedAnswer, {}},
    };
    // Each case parses into a fresh list.
    for (const ScanCase& c : cases) {
        GSM::OperatorList list;
        const KtResult rc = ParseLine(
            c.line, [&](GSM::Line& line) { GSM::ReadScanListLine(line, c.withAct, list); });
        EXPECT_EQ(rc, c.result) << c.what;
        ExpectRecords(list, c.records, c.what);
    }
}

// One entry per line, with no AcT field; every accepted record has technology 1.
TEST(ScanOperatorLine, OneOperatorPerLine) {
    const std::vector<ScanCase> cases = {
        {"an operator",
         "+COPS: (2,\"Wayfarer One\",\"WF1\",\"26201\")",
         false,
         KtSuccess,
         {{26201, 2, "Wayfarer One", "WF1", 1}}},
        {"forbidden, six-digit code",
         "+COPS: (3,\"Far Away\",\"FA\",\"310410\")",
         false,
         KtSuccess,
         {{310410, 3, "Far Away", "FA", 1}}},
        {"code not in quotes", "+COPS: (2,\"A\",\"a\",26201)", false, KtErrorUnexpectedAnswer, {}},
        {"an AcT field this form does not have",
         "+COPS: (2,\"A\",\"a\",\"26201\",2)",
         false,
         KtErrorUnexpectedAnswer,
         {}},
        {"the standard form's empty field",
         "+COPS: ,,(0-4),(0-2)",
         false,
         KtErrorUnexpectedAnswer,
         {}},
        {"missing parenthesis",
         "+COPS: 2,\"A\",\"a\",\"26201\"",
         false,
         KtErrorUnexpectedAnswer,
         {}},
    };
    for (const ScanCase& c : cases) {
        GSM::OperatorList list;
        const KtResult rc =
            ParseLine(c.line, [&](GSM::Line& line) { GSM::ReadScanOperatorLine(line, list); });
        EXPECT_EQ(rc, c.result) << c.what;
        ExpectRecords(list, c.records, c.what);
    }
}

// The name comes from the third field. A missing AcT, or AcT 0, gives 1, and AcT 2 or 7 gives 2.
// When technology is not asked for, it reads as 0, as it also does for the mode-only answer.
TEST(OperatorNameAnswer, EveryAnswerForm) {
    struct Case {
        const char* what;
        const char* line;
        bool wantTechnology;
        KtResult result;
        const char* name;
        int technology;
    };
    // On "AcT not a number", the name "W" and technology 1 are already stored before the failure.
    const Case cases[] = {
        {"mode alone", "+COPS: 0", true, KtSuccess, "", 0},
        {"name without AcT", "+COPS: 0,0,\"Wayfarer One\"", true, KtSuccess, "Wayfarer One", 1},
        {"AcT 0", "+COPS: 0,0,\"Wayfarer One\",0", true, KtSuccess, "Wayfarer One", 1},
        {"AcT 2", "+COPS: 1,0,\"Wayfarer One\",2", true, KtSuccess, "Wayfarer One", 2},
        {"AcT 7", "+COPS: 0,0,\"Wayfarer One\",7", true, KtSuccess, "Wayfarer One", 2},
        {"technology not asked for", "+COPS: 0,0,\"Wayfarer One\",2", false, KtSuccess,
         "Wayfarer One", 0},
        {"CR LF inside the name", "+COPS: 0,0,\"Two\r\nLines\",2", true, KtSuccess, "Two\r\nLines",
         2},
        {"format without name", "+COPS: 0,0", true, KtErrorUnexpectedAnswer, "", 0},
        {"name not quoted", "+COPS: 0,0,Wayfarer", true, KtErrorUnexpectedAnswer, "", 0},
        {"AcT not a number", "+COPS: 0,0,\"W\",x", true, KtErrorUnexpectedAnswer, "W", 1},
        {"another answer", "+CGREG: 0,1", true, KtErrorUnexpectedAnswer, "", 0},
    };
    for (const Case& c : cases) {
        KtString name;
        int technology = -1;
        const KtResult rc = ParseLine(c.line, [&](GSM::Line& line) {
            GSM::ReadOperatorName(line, c.wantTechnology, name, technology);
        });
        EXPECT_EQ(rc, c.result) << c.what;
        EXPECT_STREQ(name.CStr(), c.name) << c.what;
        EXPECT_EQ(technology, c.technology) << c.what;
    }
}

// bare chooses between an unquoted code and a quoted one, and the wrong form fails. A name in
// format 0 gives code 0 and succeeds, while a mode-only answer fails.
TEST(OperatorCodeAnswer, EveryAnswerForm) {
    struct Case {
        const char* what;
        const char* line;
        bool bare;
        KtResult result;
        int code;
    };
    const Case cases[] = {
        {"quoted five digits", "+COPS: 0,2,\"26201\"", false, KtSuccess, 26201},
        {"quoted six digits with AcT", "+COPS: 0,2,\"999990\",2", false, KtSuccess, 999990},
        {"bare on platform 3", "+COPS: 0,2,26201", true, KtSuccess, 26201},
        {"bare where quotes belong", "+COPS: 0,2,26201", false, KtErrorUnexpectedAnswer, 0},
        {"quoted where the code is bare", "+COPS: 0,2,\"26201\"", true, KtErrorUnexpectedAnswer, 0},
        {"a name instead of a number", "+COPS: 0,0,\"WF1\"", false, KtSuccess, 0},
        {"quoted number beyond int", "+COPS: 0,2,\"99999999999\"", false, KtErrorUnexpectedAnswer,
         0},
        {"bare number beyond int", "+COPS: 0,2,4294967296", true, KtErrorUnexpectedAnswer, 0},
        {"mode alone (not registered)", "+COPS: 0", false, KtErrorUnexpectedAnswer, 0},
    };
    // The code is compared only on success, because failing cases may leave it at -1.
    for (const Case& c : cases) {
        int code = -1;
        const KtResult rc =
            ParseLine(c.line, [&](GSM::Line& line) { code = GSM::ReadOperatorCode(line, c.bare); });
        EXPECT_EQ(rc, c.result) << c.what;
        if (rc == KtSuccess) {
            EXPECT_EQ(code, c.code) << c.what;
        }
    }
}

// Digits are kept as text, so leading zeros survive. Unlike the code reader, a mode-only answer
// succeeds with empty digits. An empty code and eight digits are both refused.
TEST(OperatorDigitsAnswer, EveryAnswerForm) {
    struct Case {
        const char* what;
        const char* line;
        bool bare;
        KtResult result;
        const char* digits;
    };
    const Case cases[] = {
        {"test network with zeros", "+COPS: 0,2,\"00101\",2", false, KtSuccess, "00101"},
        {"six digits", "+COPS: 1,2,\"310260\"", false, KtSuccess, "310260"},
        {"bare on platform 3", "+COPS: 0,2,00102", true, KtSuccess, "00102"},
        {"bare six digits with AcT", "+COPS: 0,2,310260,2", true, KtSuccess, "310260"},
        {"mode alone (not registered)", "+COPS: 0", false, KtSuccess, ""},
        {"bare where quotes belong", "+COPS: 0,2,26201", false, KtErrorUnexpectedAnswer, ""},
        {"quoted where the code is bare", "+COPS: 0,2,\"26201\"", true, KtErrorUnexpectedAnswer,
         ""},
        {"a name instead of digits", "+COPS: 0,0,\"WF1\"", false, KtErrorUnexpectedAnswer, ""},
        {"empty code", "+COPS: 0,2,\"\"", false, KtErrorUnexpectedAnswer, ""},
        {"more digits than a code has", "+COPS: 0,2,\"12345678\"", false, KtErrorUnexpectedAnswer,
         ""},
        {"no code after the format", "+COPS: 0,2,", true, KtErrorUnexpectedAnswer, ""},
        {"another answer", "+CREG: 0,1", false, KtErrorUnexpectedAnswer, ""},
    };
    // Digits are compared only on success.
    for (const Case& c : cases) {
        KtString digits;
        const KtResult rc = ParseLine(
            c.line, [&](GSM::Line& line) { GSM::ReadOperatorDigits(line, c.bare, digits); });
        EXPECT_EQ(rc, c.result) << c.what;
        if (rc == KtSuccess) {
            EXPECT_STREQ(digits.CStr(), c.digits) << c.what;
        }
    }
}

// An empty list hands out nullptr with count 0. Otherwise the caller owns one block freed with
// std::free, and the list is left empty.
TEST(OperatorList, ReleaseHandsOutOneFreeableBlock) {
    GSM::OperatorList list;
    unsigned count = 99;
    EXPECT_EQ(list.Release(&count), nullptr);
    EXPECT_EQ(count, 0u);
    list.Add(26201, 2, "Wayfarer One", "WF1", 2);
    list.Add(26202, 1, "Second Net", "SN2", 1);
    OperatorRecord* block = list.Release(&count);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(block[1].operatorCode, 26202);
    EXPECT_EQ(list.Count(), 0u);
    std::free(block);
}

namespace {
// Counts calls to the grow function across the test; it is reset before use.
int gGrowCalls = 0;
// The first two calls grow the block with realloc, and every later call returns nullptr. Here that
// third call comes from the third Add.
void* GrowTwiceOnly(void* block, std::size_t size) {
    return ++gGrowCalls > 2 ? nullptr : std::realloc(block, size);
}
}  // namespace

TEST(OperatorList, ABlockThatCannotGrowFailsWithTheLogLine) {
    LogCapture log;
    gGrowCalls = 0;
    // The list grows its block through the function passed here.
    GSM::OperatorList list(&GrowTwiceOnly);
    list.Add(1, 1, "A", "a", 1);
    list.Add(2, 1, "B", "b", 1);
    try {
        // The failed growth throws KtErrorOutOfMemory and logs once, and the two earlier records
        // remain in the list.
        list.Add(3, 1, "C", "c", 1);
        FAIL() << "the third record cannot be added";
    } catch (KtResult code) {
        EXPECT_EQ(code, KtErrorOutOfMemory);
    }
    EXPECT_EQ(list.Count(), 2u);
    EXPECT_TRUE(log.Contains("Kt: HandleScannedNetwork(): Out of memory"));
    // The two records are released with the list (LeakSanitizer checks).
}
