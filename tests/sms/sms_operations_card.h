// SPDX-License-Identifier: GPL-2.0-or-later
// The message functions against the simulated card: a set-up card of a
// chosen platform with an unlocked SIM, messages put straight into its
// store, and the PDUs the tests use.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "kite/communicator/card_info.h"
#include "kite/kite.h"
#include "kite/sms/sms_record.h"
#include "operations/setup_card.h"
#include "support/library_fixture.h"

namespace sms_test {

// A received message: from +31641600986, service centre +31624000000, sent
// 02/08/26,19:37:41+20, text "How are you?"; 30 octets after the service
// centre.
constexpr const char kDeliver[] =
    "07911326040000F0040B911346610089F60000208062917314080CC8F71D14969741F977FD07";
constexpr int kDeliverLength = 30;

// A record to write or send.
inline SmsRecord Outgoing(const char* number, const char* text) {
    SmsRecord record;
    std::memset(&record, 0, sizeof record);
    std::strncpy(record.number, number, sizeof record.number - 1);
    std::strncpy(record.serviceCenter, "+491710760000", sizeof record.serviceCenter - 1);
    std::strncpy(record.text, text, sizeof record.text - 1);
    return record;
}

class SmsCard : public LibraryWithCard {
  protected:
    // The card set up as the application does it, with the record of a card
    // of the given platform; the transcript starts empty.
    void Ready(int platform = kPwDetectedPlatform) {
        setup_test::UnlockedSim(sim);
        ASSERT_TRUE(PlugAndWaitFound());
        setup_test::UseCard({kPwDetectedCardType, platform});
        ASSERT_EQ(KtInitDevice(1, 0), 0);
        sim.ClearTranscript();
    }

    // A message in the card's store at the card's own index.
    void Store(int cardIndex, int status, const std::string& pdu) {
        sim.Edit([&](cardsim::CardState& s) { s.sms.messages[cardIndex] = {status, pdu}; });
    }

    // The message commands the card received, in order (the Communicator's
    // own polls left out), with the data after a prompt as "PDU:<hex>".
    std::vector<std::string> MessageCommands() const {
        std::vector<std::string> lines;
        for (const std::string& line : setup_test::Commands(sim)) {
            for (const char* prefix : {"AT+CM", "AT+CPMS", "AT+CSCA", "PDU:"}) {
                if (line.rfind(prefix, 0) == 0) {
                    lines.push_back(line);
                    break;
                }
            }
        }
        return lines;
    }
};

}  // namespace sms_test
