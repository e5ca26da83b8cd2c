// What a hostile or careless caller hands the library: texts that would
// extend a card command. Whatever goes in, the card receives one command
// with the fields it was built from, or nothing at all.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "connection/connection_fixture.h"
#include "kite/device/device_types.h"
#include "kite/kite.h"

namespace {

class HostileInput : public ConnectionFixture {
  protected:
    void SetUp() override {
        ConnectionFixture::SetUp();
        ASSERT_TRUE(PlugInitialized());
        sim.ClearTranscript();
    }

    // The command lines the card received, without the cell-type queries
    // the library runs on its own.
    std::vector<std::string> Commands() const {
        std::vector<std::string> commands;
        for (const auto& entry : sim.Transcript()) {
            if (entry.text != "AT_OWCTI?" && entry.text != "AT_OCTI?")
                commands.push_back(entry.text);
        }
        return commands;
    }
};

}  // namespace

TEST_F(HostileInput, CredentialsThatWouldChainACommandAreRefusedBeforeAnythingIsSent) {
    struct Case {
        const char* apn;
        const char* user;
        const char* password;
    } cases[] = {
        {"internet", "user1", "p;+CFUN=0"},    {"internet", "u;+CFUN=0", "secret"},
        {"internet", "user1", "p'x"},          {"internet", "user1", "p\x1b"},
        {"internet", "user1", "p\x1a+CFUN=0"}, {"internet", "user1", "p\tq"},
        {"internet", "us\xc3\xa9r", "secret"}, {"internet", "user1", "p\x7f"},
        {"caf\xc3\xa9", nullptr, nullptr},     {"web\x1b[2J", nullptr, nullptr},
        {"\xff\xfe", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KtConnect(c.apn, c.user, c.password), KtErrorInvalidArgument)
            << c.apn << " / " << (c.user ? c.user : "") << " / " << (c.password ? c.password : "");
        EXPECT_EQ(KtSetPdpContext(1, c.apn), c.user == nullptr ? KtErrorInvalidArgument : 0)
            << c.apn;
    }
    // Only the harmless context definitions went out.
    for (const std::string& command : Commands()) {
        EXPECT_EQ(command, "AT+CGDCONT=1,\"IP\",\"internet\"");
    }
    EXPECT_EQ(ConnectionState(), GSM::Disconnected);
    EXPECT_TRUE(sim.Snapshot().radio.On());
}
