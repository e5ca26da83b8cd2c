// SPDX-License-Identifier: GPL-2.0-or-later
// A card that still echoes repeats a sensitive command: neither the line
// nor the traffic log may show it.
#include <gtest/gtest.h>

#include "kite/device/device.h"
#include "kite/frame/library.h"
#include "kite/kite.h"
#include "support/library_fixture.h"
#include "support/log_capture.h"

namespace {
class SecretEcho : public LibraryWithCard {};
}  // namespace

TEST_F(SecretEcho, EchoOfASensitiveCommandIsNotLogged) {
    ASSERT_TRUE(PlugAndWaitFound());
    // The card echoes until ATE0; nothing has switched it off yet.
    LogCapture log;
    GSM::Device& device = GSM::TheDevice();
    {
        ScopedLock lock(KtInterfaceLock());
        device.SetTimeoutMs(2000);
        device.AppendText("AT+CPIN=\"8642\"");
        device.Send(GSM::SendModeSensitive);
        try {
            device.End();
        } catch (KtResult) {
            // The card's verdict on the PIN does not matter here.
        }
    }
    EXPECT_TRUE(log.Contains("Echo line was detected"));
    EXPECT_TRUE(log.Contains("<Binary logging of sensitive information is disabled>"));
    for (const std::string& line : log.Lines()) {
        EXPECT_EQ(line.find("8642"), std::string::npos) << line;
        EXPECT_EQ(line.find("38 36 34 32"), std::string::npos) << line;
    }
    // The next ordinary command is logged again.
    log.Clear();
    char answer[32];
    ASSERT_EQ(KtSendAtCommand("AT", 2000, answer, sizeof answer), 0);
    EXPECT_TRUE(log.Contains("Port read: "));
    EXPECT_FALSE(log.Contains("sensitive information"));
}
