// SPDX-License-Identifier: GPL-2.0-or-later
// The public PDP context functions against the simulated card.
#include "kite/connection/packet_data.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "connection/connection_fixture.h"
#include "kite/device/device.h"
#include "kite/device/device_types.h"
#include "kite/kite.h"

namespace {

class PdpContext : public ConnectionFixture {
  protected:
    void SetUp() override {
        ConnectionFixture::SetUp();
        // The transcript is cleared after initialization, so index 0 of Commands() is the first
        // command the test itself causes.
        ASSERT_TRUE(PlugInitialized());
        sim.ClearTranscript();
    }
    std::vector<std::string> Commands() const { return CommandsBesidesPolls(sim); }
};

}  // namespace

TEST_F(PdpContext, DefineAndReadBack) {
    ASSERT_EQ(KtSetPdpContext(2, "web.provider.example"), 0);
    ASSERT_EQ(KtSetPdpContext(3, ""), 0);
    // Each define is one AT+CGDCONT with type "IP" and the APN quoted; an empty APN still goes out
    // as "".
    EXPECT_EQ(Commands().at(0), "AT+CGDCONT=2,\"IP\",\"web.provider.example\"");
    EXPECT_EQ(Commands().at(1), "AT+CGDCONT=3,\"IP\",\"\"");
    char buffer[64];
    // Filling with 'x' makes a missing terminator or a partial clear visible.
    std::memset(buffer, 'x', sizeof buffer);
    ASSERT_EQ(KtGetPdpContext(2, buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "web.provider.example");
    // A context the card does not list: success and an empty buffer.
    std::memset(buffer, 'x', sizeof buffer);
    ASSERT_EQ(KtGetPdpContext(7, buffer, sizeof buffer), 0);
    // Comparing all 64 bytes shows the unknown context zeroes the whole buffer, not only the first
    // byte.
    EXPECT_EQ(std::string(buffer, sizeof buffer), std::string(sizeof buffer, '\0'));
    // Cut to the buffer, always terminated.
    char small[5];
    // Five bytes hold four characters and the terminator, so "web.provider.example" becomes
    // "web.".
    ASSERT_EQ(KtGetPdpContext(2, small, sizeof small), 0);
    EXPECT_STREQ(small, "web.");
}

TEST_F(PdpContext, ArgumentsRefusedBeforeAnythingIsSent) {
    char buffer[16];
    // Each refusal here is decided locally: context 11 or -1, a null APN, an APN carrying a quote
    // or CR/LF, a null buffer or a one-byte buffer; the empty Commands() at the end proves nothing
    // was sent.
    EXPECT_EQ(KtSetPdpContext(11, "internet"), KtErrorInvalidArgument);
    EXPECT_EQ(KtSetPdpContext(-1, "internet"), KtErrorInvalidArgument);
    EXPECT_EQ(KtSetPdpContext(1, nullptr), KtErrorInvalidArgument);
    EXPECT_EQ(KtSetPdpContext(1, "internet\",\"x"), KtErrorInvalidArgument);
    EXPECT_EQ(KtSetPdpContext(1, "internet\r\nAT+CFUN=0"), KtErrorInvalidArgument);
    EXPECT_EQ(KtGetPdpContext(11, buffer, sizeof buffer), KtErrorInvalidArgument);
    EXPECT_EQ(KtGetPdpContext(1, nullptr, sizeof buffer), KtErrorInvalidArgument);
    EXPECT_EQ(KtGetPdpContext(1, buffer, 1), KtErrorInvalidArgument);
    EXPECT_TRUE(Commands().empty());
}

TEST_F(PdpContext, GuardComesFirst) {
    // With the device only Found, the readiness check wins over the invalid arguments; after
    // KtUninitialize, KtErrorNotInitialized wins over both.
    GSM::TheDevice().SetDeviceState(GSM::Found);
    char buffer[16];
    EXPECT_EQ(KtSetPdpContext(11, nullptr), KtErrorDeviceNotReady);
    EXPECT_EQ(KtGetPdpContext(1, nullptr, 0), KtErrorDeviceNotReady);
    KtUninitialize();
    EXPECT_EQ(KtSetPdpContext(1, "internet"), KtErrorNotInitialized);
    EXPECT_EQ(KtGetPdpContext(1, buffer, sizeof buffer), KtErrorNotInitialized);
}

TEST_F(PdpContext, MalformedListingFailsAndLeavesNoStaleLines) {
    // The second listing line has "two" as its context number, which the listing reader refuses.
    sim.Script("+CGDCONT?", {"+CGDCONT: 1,\"IP\",\"internet\"", "+CGDCONT: two,\"IP\",\"x\""}, "OK",
               1);
    char buffer[16] = "untouched";
    EXPECT_EQ(KtGetPdpContext(1, buffer, sizeof buffer), KtErrorUnexpectedAnswer);
    // Success right after the failure shows the refused reply's lines were not left for the next
    // read.
    ASSERT_EQ(KtGetPdpContext(1, buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "internet");
}

TEST_F(PdpContext, AuthenticationNeedsItsCredentials) {
    GSM::Device& device = GSM::TheDevice();
    // The lambda turns SetAuthentication's thrown KtResult into a return value, KtSuccess when
    // nothing is thrown.
    const auto code = [&](int type, const char* user, const char* password) {
        try {
            GSM::SetAuthentication(device, type, user, password);
        } catch (KtResult failure) {
            return failure;
        }
        return KtSuccess;
    };
    // Type 2 needs a nonempty password and type 1 a nonempty user and password; the comma in
    // "se,cret" is refused as well, all before anything is sent.
    EXPECT_EQ(code(2, "user", ""), KtErrorInvalidArgument);
    EXPECT_EQ(code(2, "user", nullptr), KtErrorInvalidArgument);
    EXPECT_EQ(code(1, "", "secret"), KtErrorInvalidArgument);
    EXPECT_EQ(code(1, "user", ""), KtErrorInvalidArgument);
    EXPECT_EQ(code(1, "user", "se,cret"), KtErrorInvalidArgument);
    EXPECT_TRUE(Commands().empty());
    LogCapture log;
    // Type 2 accepts a null user; the card gets the real password while the log carries only the
    // masked command.
    EXPECT_EQ(code(2, nullptr, "secret"), KtSuccess);
    EXPECT_EQ(Commands().at(0), "AT$QCPDPP=1,2,secret");
    EXPECT_TRUE(log.Contains("Kt: Modem write: [AT$QCPDPP=1,2,<password>]"));
    EXPECT_FALSE(log.Contains("secret"));
}
