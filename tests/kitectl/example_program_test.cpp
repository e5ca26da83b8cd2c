// SPDX-License-Identifier: GPL-2.0-or-later
// The example program, built from the installed library alone with
// pkg-config, run against the simulated card: it waits for the card,
// unlocks it with the PIN on its command line, prints operator and signal
// and lists the messages, a long one joined.
#include <gtest/gtest.h>

#include <cstdio>

#include "kite/sms/pdu_encoder.h"
#include "kitectl/kitectl_fixture.h"

namespace {

// One part of a long message to +4917 as the library writes it.
std::string Part(int part, const char* text) {
    SmsMessage message;
    message.number = "+4917";
    message.concatenation = {0x5F, 2, part, 0, 0};
    std::snprintf(message.text, sizeof message.text, "%s", text);
    int length = 0;
    return EncodeSubmit(message, &length).CStr();
}

class ExampleProgram : public KitectlTest {};

TEST_F(ExampleProgram, BuildsFromTheInstalledTreeAndRunsAgainstTheCard) {
#ifndef KITE_TEST_INSTALLABLE_LIBRARY
    GTEST_SKIP() << "sanitizer and fuzzing builds make no installable library";
#endif
    const std::string out = std::string(KITE_TEST_BUILD_DIR) + "/example-from-installed-tree";
    KitectlOptions build;
    build.program = std::string(KITE_TEST_SOURCE_DIR) + "/scripts/build_example.sh";
    KitectlProcess builder({KITE_TEST_BUILD_DIR, out}, build);
    ASSERT_EQ(builder.Wait(240000), 0) << builder.Err();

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

}  // namespace
