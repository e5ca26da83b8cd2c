// SPDX-License-Identifier: GPL-2.0-or-later
// The example programs, built from the installed library alone with
// pkg-config, run against the simulated card: they wait for the card,
// unlock it with the PIN on their command line, print operator and signal,
// and list the messages, a long one joined (C++) or the networks a scan
// finds (C).
#include <gtest/gtest.h>

#include <cstdio>

#include "kite/sms/pdu_encoder.h"
#include "kitectl/kitectl_fixture.h"
#include "support/installed_dependency.h"

namespace {

// Sanitizer and fuzzing builds make no installable library: there the
// examples are not tests at all rather than skipped ones.
#ifdef KITE_TEST_INSTALLABLE_LIBRARY

// One part of a long message to +4917 as the library writes it.
std::string Part(int part, const char* text) {
    SmsMessage message;
    message.number = "+4917";
    message.concatenation = {0x5F, 2, part, 0, 0};
    std::snprintf(message.text, sizeof message.text, "%s", text);
    int length = 0;
    return EncodeSubmit(message, &length).CStr();
}

class ExampleProgram : public KitectlTest {
  protected:
    // Both examples, built from the installed tree into a directory of the
    // test's own (tests run side by side).
    std::string Build() {
        const std::string out = std::string(KITE_TEST_BUILD_DIR) + "/example-from-installed-tree-" +
                                ::testing::UnitTest::GetInstance()->current_test_info()->name();
        KitectlOptions build;
        build.program = std::string(KITE_TEST_SOURCE_DIR) + "/scripts/build_example.sh";
        KitectlProcess builder({KITE_TEST_BUILD_DIR, out}, build);
        const int status = builder.Wait(240000);
        if (status == 77) return "missing";
        EXPECT_EQ(status, 0) << builder.Err();
        return status == 0 ? out : "";
    }
};

#define KITE_BUILD_EXAMPLES(out)                                                            \
    const std::string out = Build();                                                        \
    KITE_REQUIRE_INSTALLED(out != "missing", "a C compiler, a C++ compiler or pkg-config"); \
    ASSERT_FALSE(out.empty())

TEST_F(ExampleProgram, BuildsFromTheInstalledTreeAndRunsAgainstTheCard) {
    KITE_BUILD_EXAMPLES(out);

    // A PIN-locked SIM and a message in two parts, stored out of order.
    sim.Edit([](cardsim::CardState& s) {
        s.sim.pinLock = true;
        s.sms.messages[2] = {3, Part(2, "world")};
        s.sms.messages[1] = {3, Part(1, "Hello ")};
    });
    KitectlOptions run = Options();
    run.program = out + "/kite_example";
    KitectlProcess example({"1234"}, run);
    ASSERT_EQ(example.Wait(60000), 0) << example.Out() << example.Err();
    EXPECT_TRUE(Contains(example.Out(), "Operator: ")) << example.Out();
    EXPECT_TRUE(Contains(example.Out(), "Signal: ")) << example.Out();
    EXPECT_TRUE(Contains(example.Out(), "Messages: 1\n")) << example.Out();
    EXPECT_TRUE(Contains(example.Out(), "+4917: Hello world")) << example.Out();
}

// The C program reads the scan's list as an array of the documented 40-byte
// records: every entry, not only the first, comes out whole, with the
// digits that keep their leading zeros.
TEST_F(ExampleProgram, CProgramBuildsStrictlyAndReadsEveryScanEntry) {
    KITE_BUILD_EXAMPLES(out);

    sim.Edit([](cardsim::CardState& s) {
        s.sim.pinLock = true;
        s.network.operators.clear();
        s.network.operators.push_back({"00101", "Test One", "T1", 2});
        s.network.operators.push_back({"310260", "Second Net", "SN", 2});
        s.network.operators.push_back({"00102", "Test Two", "T2", 2});
    });
    KitectlOptions run = Options();
    run.program = out + "/kite_example_c";
    KitectlProcess example({"1234"}, run);
    ASSERT_EQ(example.Wait(120000), 0) << example.Out() << example.Err();
    const std::string text = example.Out();
    EXPECT_TRUE(Contains(text, "Operator: ")) << text;
    EXPECT_TRUE(Contains(text, "Networks: 3\n")) << text;
    EXPECT_TRUE(Contains(text, "00101 101 Test One/T1 status ")) << text;
    EXPECT_TRUE(Contains(text, "310260 310260 Second Net/SN status ")) << text;
    EXPECT_TRUE(Contains(text, "00102 102 Test Two/T2 status ")) << text;
}

#endif

}  // namespace
