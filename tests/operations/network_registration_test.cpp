// SPDX-License-Identifier: GPL-2.0-or-later
// Registration, operators and the network scan against the simulated card.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "kite/device/device.h"
#include "kite/frame/api_call.h"
#include "kite/kite.h"
#include "kite/operations/operator_record.h"
#include "network_card_fixture.h"
#include "support/log_capture.h"

namespace {

// Adds nothing to RegisteredCard, so each test gets its helpers and a fresh simulated card under
// its own test name.
class NetworkRegistration : public RegisteredCard {};

// Scans and copies the records out; the block is released at once.
struct ScanResult {
    KtResult rc;
    // Holds the pointer exactly as KtScanNetworks left it. It is only compared after Scan returns,
    // because KtFreeMemory has already been called on it.
    OperatorRecord* list;
    unsigned count;
    // Copies taken before the block is freed, so tests can read the records after Scan returns.
    std::vector<OperatorRecord> records;
};

// Pre-fills both outputs with values a real result would not have, so a test can see that a
// failing call still overwrote them with null and 0. It copies count records only on success with
// a non-null list, then frees on every path.
ScanResult Scan() {
    ScanResult result{};
    // The address 1 is never dereferenced; it only shows whether the call wrote the pointer.
    result.list = reinterpret_cast<OperatorRecord*>(1);  // must be replaced
    result.count = 77;
    result.rc = KtScanNetworks(&result.list, &result.count);
    if (result.rc == KtSuccess && result.list != nullptr) {
        result.records.assign(result.list, result.list + result.count);
    }
    // Runs whatever rc was, with the pointer the call left, so no test has to free anything.
    KtFreeMemory(result.list);
    return result;
}

// Joins both names so one comparison checks them and any cutting, e.g. "ABCDEFGHIJKLMNOP/Eight+On"
// for a 20-character long name.
std::string Names(const OperatorRecord& r) {
    return std::string(r.longName) + "/" + r.shortName;
}

}  // namespace

// Every operation here refuses in the order: library, card, set-up, port.
TEST_F(NetworkRegistration, GuardCodesInOrder) {
    // Shared targets for every call below; the lambdas capture them by reference, so the table
    // stays valid for the whole test.
    int value = 0;
    char text[32];
    OperatorRecord* list = nullptr;
    unsigned count = 0;
    // Pairs each call with its name so that a failing expectation says which call broke the order.
    const std::vector<std::pair<const char*, std::function<KtResult()>>> calls = {
        {"KtGetPacketAttachState", [&] { return KtGetPacketAttachState(&value); }},
        {"KtGetNetworkSelectionMode", [&] { return KtGetNetworkSelectionMode(&value); }},
        {"KtGetOperatorName", [&] { return KtGetOperatorName(text, sizeof text, &value); }},
        {"KtGetOperatorCode", [&] { return KtGetOperatorCode(text, sizeof text); }},
        {"KtScanNetworks", [&] { return KtScanNetworks(&list, &count); }},
        {"KtSelectNetwork", [&] { return KtSelectNetwork(0, 0, 0); }},
        {"KtIsSystemSelectionSupported", [&] { return KtIsSystemSelectionSupported(&value); }},
        {"KtSetSystemSelection", [&] { return KtSetSystemSelection(1); }},
        {"KtGetSystemSelection", [&] { return KtGetSystemSelection(&value); }},
        {"KtGetBandStates", [&] { return KtGetBandStates(&value, &value); }},
        {"KtGetBandState", [&] { return KtGetBandState(1, &value, &value); }},
        {"KtSetBandState", [&] { return KtSetBandState(1, 1); }},
        {"KtSetBandStates", [&] { return KtSetBandStates(1, 1); }},
        {"KtEnableAllBands", [&] { return KtEnableAllBands(); }},
        {"KtGetAirInterfaceMode", [&] { return KtGetAirInterfaceMode(&value); }},
        {"KtSetAirInterfaceMode", [&] { return KtSetAirInterfaceMode(1); }},
        {"KtGetPhoneFunctionality", [&] { return KtGetPhoneFunctionality(&value); }},
        {"KtSetPhoneFunctionality", [&] { return KtSetPhoneFunctionality(1); }},
        {"KtGetSerialNumber", [&] { return KtGetSerialNumber(text, sizeof text); }},
        {"KtGetImei", [&] { return KtGetImei(text, sizeof text); }},
        {"KtGetOwnNumber", [&] { return KtGetOwnNumber(text, sizeof text); }},
        {"KtGetHardwareVersion", [&] { return KtGetHardwareVersion(text, sizeof text); }},
        {"KtGetFirmwareVersion", [&] { return KtGetFirmwareVersion(text, sizeof text); }},
        {"KtGetModelName", [&] { return KtGetModelName(text, sizeof text); }},
        {"KtGetExtendedErrorReport", [&] { return KtGetExtendedErrorReport(text, sizeof text); }},
        {"KtExecuteOspds", [&] { return KtExecuteOspds(); }},
        {"KtDialCall", [&] { return KtDialCall("123"); }},
        {"KtAnswerCall", [&] { return KtAnswerCall(); }},
        {"KtHangUpCall", [&] { return KtHangUpCall(); }},
    };
    // Runs every call once and expects the same code from each; situation labels the failure
    // message.
    auto expectAll = [&](KtResult expected, const char* situation) {
        for (const auto& call : calls) {
            EXPECT_EQ(call.second(), expected) << call.first << " " << situation;
        }
    };

    // No card is plugged yet, so every call stops at the card check.
    expectAll(KtErrorDeviceNotAvailable, "without a card");
    // The card is found but KtInitDevice has not run, so the set-up check is the one that refuses.
    ASSERT_TRUE(PlugAndWaitFound());
    Mark();
    expectAll(KtErrorDeviceNotReady, "before the set-up");
    // "AT*" matches any command, so a count of 0 shows each guard refused before anything reached
    // the card.
    EXPECT_EQ(SentSinceMark("AT*"), 0) << "no guard lets a command through";

    // A card that cannot share its port with a data connection.
    ASSERT_EQ(KtInitDevice(1, 0), 0);
    // Clearing this flag makes the connection state below count as holding the port.
    ChangeCard([](PwCardInfo& r) { r.capabilityFlags &= ~PwCapPortUsableWhileConnected; });
    // With a connection being set up and the flag cleared, every call gets KtErrorPortBusy and
    // sends nothing.
    GSM::TheDevice().SetConnectionState(GSM::Connecting, 1);
    Mark();
    expectAll(KtErrorPortBusy, "while connecting");
    EXPECT_EQ(SentSinceMark("AT*"), 0);
    GSM::TheDevice().SetConnectionState(GSM::Disconnected, 1);

    // The card is still plugged and set up, so KtErrorNotInitialized here shows the library check
    // comes before all others.
    KtUninitialize();
    expectAll(KtErrorNotInitialized, "without the library");
}

TEST_F(NetworkRegistration, NullOutputsAreRefused) {
    ASSERT_TRUE(BringUp());
    char text[4];
    EXPECT_EQ(KtGetPacketAttachState(nullptr), KtErrorInvalidArgument);
    EXPECT_EQ(KtGetNetworkSelectionMode(nullptr), KtErrorInvalidArgument);
    // The technology pointer may be null, as the short-buffer call in OperatorNameAndTechnology
    // succeeds, so the refusal here comes with the one-byte buffer.
    EXPECT_EQ(KtGetOperatorName(text, 1, nullptr), KtErrorInvalidArgument);
    unsigned count = 0;
    OperatorRecord* list = nullptr;
    // Either scan output being null is refused on its own.
    EXPECT_EQ(KtScanNetworks(nullptr, &count), KtErrorInvalidArgument);
    EXPECT_EQ(KtScanNetworks(&list, nullptr), KtErrorInvalidArgument);
}

TEST_F(NetworkRegistration, PacketAttachIsOneOnlyForOne) {
    ASSERT_TRUE(BringUp());
    int attached = -1;
    ASSERT_EQ(KtGetPacketAttachState(&attached), 0);
    EXPECT_EQ(attached, 1);
    // Any state other than 1 maps to 0, so the unexpected value 2 does not pass through as
    // attached.
    for (const char* answer : {"+CGATT: 0", "+CGATT: 2"}) {
        // Replaces the simulated answer to AT+CGATT? with the given line followed by OK.
        sim.Script("AT+CGATT?", {answer}, "OK", 1);
        ASSERT_EQ(KtGetPacketAttachState(&attached), 0);
        EXPECT_EQ(attached, 0) << answer;
    }
}

TEST_F(NetworkRegistration, SelectionModeFollowsTheChoice) {
    ASSERT_TRUE(BringUp());
    int mode = -1;
    ASSERT_EQ(KtGetNetworkSelectionMode(&mode), 0);
    // Right after bring-up the card reports mode 0. A manual selection turns it to 1.
    EXPECT_EQ(mode, 0);
    ASSERT_EQ(KtSelectNetwork(1, 26202, 2), 0);
    ASSERT_EQ(KtGetNetworkSelectionMode(&mode), 0);
    EXPECT_EQ(mode, 1);
}

TEST_F(NetworkRegistration, SelectNetworkCommands) {
    ASSERT_TRUE(BringUp());
    Mark();
    ASSERT_EQ(KtSelectNetwork(1, 26202, 2), 0);
    // Technology 2 is sent as given.
    EXPECT_EQ(SentSinceMark("AT+COPS=1,2,\"26202\",2"), 1);
    ASSERT_EQ(KtSelectNetwork(1, 26201, 1), 0);
    // Technology 1 goes to the card as 0.
    EXPECT_EQ(SentSinceMark("AT+COPS=1,2,\"26201\",0"), 1);
    ASSERT_EQ(KtSelectNetwork(1, 26202, 0), 0);
    // Patterns without * must match the whole line, so the earlier command with ",2" is not
    // counted again here. Technology 0 leaves the field out.
    EXPECT_EQ(SentSinceMark("AT+COPS=1,2,\"26202\""), 1);
    ASSERT_EQ(KtSelectNetwork(0, 0, 0), 0);
    EXPECT_EQ(SentSinceMark("AT+COPS=0"), 1);
    // Mode 3 is refused before anything is sent, as the next check shows.
    EXPECT_EQ(KtSelectNetwork(3, 26201, 2), KtErrorNotAvailable);
    EXPECT_EQ(SentSinceMark("AT+COPS=3*"), 0);
    // The card's refusal comes back as it is.
    EXPECT_EQ(KtSelectNetwork(1, 26203, 2), KtCmeError(32));
}

TEST_F(NetworkRegistration, OperatorNameAndTechnology) {
    ASSERT_TRUE(BringUp());
    char name[17];
    int technology = -1;
    ASSERT_EQ(KtGetOperatorName(name, sizeof name, &technology), 0);
    EXPECT_STREQ(name, "Wayfarer One");
    // The card's technology value is translated, not copied: the simulator's default yields 2, and
    // SetTechnology(0) yields 1.
    EXPECT_EQ(technology, 2);
    sim.SetTechnology(0);
    ASSERT_EQ(KtGetOperatorName(name, sizeof name, &technology), 0);
    EXPECT_EQ(technology, 1);
    // A short buffer gets the start of the name; no technology is asked for.
    char shortBuffer[5];
    ASSERT_EQ(KtGetOperatorName(shortBuffer, sizeof shortBuffer, nullptr), 0);
    // Five bytes hold four characters and the terminator.
    EXPECT_STREQ(shortBuffer, "Wayf");
    // An answer with only the mode and no operator gives an empty name and technology 0 instead of
    // an error.
    sim.Script("AT+COPS?", {"+COPS: 0"}, "OK", 1);
    ASSERT_EQ(KtGetOperatorName(name, sizeof name, &technology), 0);
    EXPECT_STREQ(name, "");
    EXPECT_EQ(technology, 0);
}

TEST_F(NetworkRegistration, OperatorNameClearsTheWholeBuffer) {
    ASSERT_TRUE(BringUp());
    char name[17];
    // Filling with 'x' shows that all 17 bytes are written: 12 name bytes, then 5 zeros.
    std::memset(name, 'x', sizeof name);
    ASSERT_EQ(KtGetOperatorName(name, sizeof name, nullptr), 0);
    EXPECT_EQ(std::string(name, sizeof name), std::string("Wayfarer One") + std::string(5, '\0'));
    // Not registered: nothing is asked, and nothing of the old text stays.
    GSM::TheDevice().SetPacketSwitchedState(0, 1);
    std::memset(name, 'x', sizeof name);
    ASSERT_EQ(KtGetOperatorName(name, sizeof name, nullptr), 0);
    EXPECT_EQ(std::string(name, sizeof name), std::string(sizeof name, '\0'));
}

TEST_F(NetworkRegistration, OperatorNameWithGsmCharactersAndLineBreaks) {
    // Set before BringUp so the name is in place when the card registers.
    sim.Edit([](cardsim::CardState& s) { s.network.operators[0].longName = "A@B_\r\n$ü"; });
    ASSERT_TRUE(BringUp());
    char name[17];
    int technology = 0;
    ASSERT_EQ(KtGetOperatorName(name, sizeof name, &technology), 0);
    // The library's host characters are single bytes: ü is 0xFC in Latin-1
    // and is dropped when the host locale has no form for it.
    EXPECT_EQ(std::string(name).substr(0, 7), "A@B_\r\n$");
    EXPECT_EQ(technology, 2);
}

TEST_F(NetworkRegistration, QuoteModeEndsWithTheOperatorNameEvenOnFailure) {
    ASSERT_TRUE(BringUp());
    // The operator field lacks quotes, which the parser rejects.
    sim.Script("AT+COPS?", {"+COPS: 0,0,Unquoted"}, "OK", 1);
    char name[17];
    EXPECT_EQ(KtGetOperatorName(name, sizeof name, nullptr), KtErrorUnexpectedAnswer);
    // With quote mode still on, the unbalanced quote would swallow the end
    // of the line and the final result with it.
    sim.Script("AT+CGMM", {"Model \"7"}, "OK", 1);
    char model[32];
    ASSERT_EQ(KtGetModelName(model, sizeof model), 0);
    EXPECT_STREQ(model, "Model \"7");
}

TEST_F(NetworkRegistration, OperatorNameWhileRegisteringSendsNothing) {
    ASSERT_TRUE(BringUp());
    // With coverage off the card answers "+CGREG: 2", and the fixture waits until the library
    // reports Registering.
    sim.SetCoverage(false);  // searching: "+CGREG: 2"
    ASSERT_TRUE(WaitForPacketState(GSM::Registering));
    Mark();
    // Stale values show that the call clears both outputs even though it asks the card nothing.
    char name[17] = "stale";
    int technology = 9;
    ASSERT_EQ(KtGetOperatorName(name, sizeof name, &technology), 0);
    EXPECT_STREQ(name, "");
    EXPECT_EQ(technology, 0);
    EXPECT_EQ(SentSinceMark("AT+COPS*"), 0);
}

TEST_F(NetworkRegistration, ScanStandardFormWithAct) {
    ASSERT_TRUE(BringUp());
    sim.Edit([](cardsim::CardState& s) {
        // 20 characters, of which 16 fit the record; the short name "Eight+One" is cut to 8.
        s.network.operators[1].longName = "ABCDEFGHIJKLMNOPQRST";  // 20 characters
        s.network.operators[1].shortName = "Eight+One";
    });
    const ScanResult scan = Scan();
    ASSERT_EQ(scan.rc, 0);
    ASSERT_EQ(scan.count, 3u);
    EXPECT_EQ(scan.records[0].operatorCode, 26201);
    EXPECT_EQ(scan.records[0].status, 2);
    EXPECT_EQ(Names(scan.records[0]), "Wayfarer One/WF1");
    EXPECT_EQ(scan.records[0].accessTechnology, 2);
    EXPECT_EQ(Names(scan.records[1]), "ABCDEFGHIJKLMNOP/Eight+On");
    EXPECT_EQ(scan.records[1].status, 1);
    EXPECT_EQ(scan.records[2].operatorCode, 26203);
    // Status values pass through as the card wrote them: 2, 1 and 3 here.
    EXPECT_EQ(scan.records[2].status, 3);
    EXPECT_EQ(scan.records[2].accessTechnology, 1);
}

TEST_F(NetworkRegistration, ScanWithoutActOnACardWithoutUmts) {
    sim.Edit(
        [](cardsim::CardState& s) { s.network.scanStyle = cardsim::ScanStyle::StandardNoAct; });
    ASSERT_TRUE(BringUp());
    // The same answer is wrong for a card with UMTS, which must send AcT.
    ScanResult scan = Scan();
    // The default card is expected to send AcT, so answers without it are rejected.
    EXPECT_EQ(scan.rc, KtErrorUnexpectedAnswer);
    // The sentinels were overwritten: a failed scan leaves a null list and a count of 0.
    EXPECT_EQ(scan.list, nullptr);
    EXPECT_EQ(scan.count, 0u);
    // After the card's radio capability is set to 3, the same answers are accepted, with
    // technology 1 in every record.
    ChangeCard([](PwCardInfo& r) { r.radioCapability = 3; });
    scan = Scan();
    ASSERT_EQ(scan.rc, 0);
    ASSERT_EQ(scan.count, 3u);
    for (const OperatorRecord& r : scan.records) EXPECT_EQ(r.accessTechnology, 1);
    EXPECT_EQ(scan.records[1].operatorCode, 26202);
}

TEST_F(NetworkRegistration, ScanOneLinePerOperatorOnPlatformThree) {
    sim.Edit([](cardsim::CardState& s) {
        s.network.scanStyle = cardsim::ScanStyle::OneLinePerOperator;
        s.network.operators.push_back({"310410", "Far@Away", "FA", 2, false});
    });
    ASSERT_TRUE(BringUp());
    // Platform 3 reads the one-line-per-operator form used by the simulator here.
    ChangeCard([](PwCardInfo& r) { r.platform = 3; });
    const ScanResult scan = Scan();
    ASSERT_EQ(scan.rc, 0);
    ASSERT_EQ(scan.count, 4u);
    // A six-digit code is read as a whole number.
    EXPECT_EQ(scan.records[3].operatorCode, 310410);
    EXPECT_EQ(Names(scan.records[3]), "Far@Away/FA");
    // In this form every record reports technology 1.
    for (const OperatorRecord& r : scan.records) EXPECT_EQ(r.accessTechnology, 1);
}

TEST_F(NetworkRegistration, ScanThatFailsHalfWayReturnsNothing) {
    ASSERT_TRUE(BringUp());
    // The third entry has an unquoted code, so the whole scan fails and the two good entries are
    // not returned.
    sim.Script("AT+COPS=?",
               {"+COPS: (2,\"A\",\"a\",\"26201\",2),(1,\"B\",\"b\",\"26202\",2),"
                "(1,\"C\",\"c\",26203,2),,(0-4),(0-2)"},
               "OK", 1);
    ScanResult scan = Scan();
    EXPECT_EQ(scan.rc, KtErrorUnexpectedAnswer);
    EXPECT_EQ(scan.list, nullptr);
    EXPECT_EQ(scan.count, 0u);
    // A card error after the list, and a name broken by a line end (the scan
    // reads one line), end the same way.
    sim.Script("AT+COPS=?", {"+COPS: (2,\"A\",\"a\",\"26201\",2),,(0-4),(0-2)"}, "+CME ERROR: 30",
               1);
    scan = Scan();
    EXPECT_EQ(scan.rc, KtCmeError(30));
    EXPECT_EQ(scan.list, nullptr);
    EXPECT_EQ(scan.count, 0u);
    // Third failure: a line end inside a name cuts the one line the scan reads.
    sim.Edit([](cardsim::CardState& s) { s.network.operators[1].longName = "Two\r\nLines"; });
    scan = Scan();
    EXPECT_EQ(scan.rc, KtErrorUnexpectedAnswer);
    EXPECT_EQ(scan.list, nullptr);
    // The engine is in step again afterwards.
    int mode = -1;
    // Succeeding here shows the failed scans left no answer lines queued for the next command.
    EXPECT_EQ(KtGetNetworkSelectionMode(&mode), 0);
}

TEST_F(NetworkRegistration, BusyCardIsAskedAgain) {
    ASSERT_TRUE(BringUp());
    // On GSM the Communicator's HSDPA poll stops, so that every busy answer
    // goes to the command under test.
    sim.SetTechnology(0);
    // Waits until the library sees GPRS before marking the card busy, so no background poll takes
    // the busy answers.
    ASSERT_TRUE(WaitUntil(
        [] { return GSM::TheDevice().GetAccessTechnology() == GSM::PacketSwitchedTechnologyGprs; },
        std::chrono::milliseconds(2000)));
    // A plain round trip clears any pending exchange before the busy count is set.
    ASSERT_TRUE(Raw("AT"));
    // Two busy answers then a real one: the scan is sent three times. SetUp shortened the retry
    // pause to 20 ms.
    sim.SetBusy(2);
    ScanResult scan = Scan();
    EXPECT_EQ(scan.rc, 0);
    EXPECT_EQ(scan.count, 3u);
    EXPECT_EQ(sim.CountCommands("AT+COPS=?"), 3);
    int mode = 0;
    sim.SetBusy(1);
    EXPECT_EQ(KtGetNetworkSelectionMode(&mode), 0);
    sim.SetBusy(1);
    char name[17];
    EXPECT_EQ(KtGetOperatorName(name, sizeof name, nullptr), 0);
    sim.SetBusy(1);
    EXPECT_EQ(KtSelectNetwork(0, 0, 0), 0);
    // Without the retry the card's answer is the result.
    sim.SetBusy(1);
    // KtGetPacketAttachState does not retry, so one busy answer becomes its result.
    EXPECT_EQ(KtGetPacketAttachState(&mode), KtErrorCardBusy);
}

TEST_F(NetworkRegistration, RoamingOnTheVirtualHomeNetworkShowsAsRegistered) {
    const std::string network = std::to_string(KITE_TEST_VIRTUAL_HOME_NETWORK);
    sim.Edit([&](cardsim::CardState& s) {
        s.network.operators.push_back({network, "Host Net", "HN", 2, false});
    });
    ASSERT_TRUE(BringUp());
    // The SIM's first home network is set to the test value that marks the virtual home network.
    GSM::TheDevice().simHomeNetworks[0] = KITE_TEST_VIRTUAL_HOME_SIM;
    LogCapture log;
    sim.Edit([&](cardsim::CardState& s) { s.network.homeCode = network; });
    sim.SetRoaming(true);
    // Roaming on that network is hidden; the library logs it and checks the operator with
    // AT+COPS=3,2;+COPS?.
    ASSERT_TRUE(log.WaitFor("hiding roaming", std::chrono::milliseconds(3000)));
    EXPECT_TRUE(WaitForPacketState(GSM::Registered));
    EXPECT_GE(sim.CountCommands("AT+COPS=3,2;+COPS?"), 1);

    // Another SIM on the same network roams.
    sim.SetRoaming(false);
    ASSERT_TRUE(WaitForPacketState(GSM::Registered));
    // A SIM whose home is 26201 is not covered by the rule, so the same roaming shows as
    // RegisteredRoaming.
    GSM::TheDevice().simHomeNetworks[0] = 26201;
    sim.SetRoaming(true);
    EXPECT_TRUE(WaitForPacketState(GSM::RegisteredRoaming));
}

namespace {

// Test networks begin with zeros; a code from the scan selects its network
// by the digits the card wrote, and the number alone still reaches it.
TEST_F(NetworkRegistration, CodesWithLeadingZerosSelectTheirNetwork) {
    struct Row {
        const char* digits;
        int number;
    };
    // Digits as the card writes them, and the number each yields: "00101" becomes 101, losing its
    // zeros.
    const Row rows[] = {{"00101", 101}, {"00102", 102}, {"310260", 310260}, {"26201", 26201}};
    sim.Edit([&](cardsim::CardState& s) {
        s.network.operators.clear();
        for (const Row& row : rows) s.network.operators.push_back({row.digits, "Net", "N", 2});
    });
    ASSERT_TRUE(BringUp());
    const ScanResult scan = Scan();
    ASSERT_EQ(scan.rc, KtSuccess);
    ASSERT_EQ(scan.records.size(), std::size(rows));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const OperatorRecord& record = scan.records[i];
        SCOPED_TRACE(rows[i].digits);
        EXPECT_EQ(record.operatorCode, rows[i].number);
        char digits[8];
        // Fetches the digits of the i-th entry of the last scan, as the card wrote them.
        ASSERT_EQ(KtGetScanEntryDigits(static_cast<unsigned>(i), digits, sizeof digits), KtSuccess);
        EXPECT_STREQ(digits, rows[i].digits);
        Mark();
        // Selecting by digits sends them unchanged, e.g. "00101", with technology 1 sent as 0.
        ASSERT_EQ(KtSelectNetworkByCode(1, digits, 1), KtSuccess);
        EXPECT_EQ(SentSinceMark("AT+COPS=1,2,\"" + std::string(rows[i].digits) + "\",0"), 1);
        // A five-digit code given as a number keeps its zeros too.
        if (std::strlen(rows[i].digits) == 5) {
            // Only success is checked for the numeric form of a five-digit code.
            EXPECT_EQ(KtSelectNetwork(1, record.operatorCode, 1), KtSuccess);
        }
    }
    // Only the last scan's entries, into a buffer that holds seven digits.
    char digits[8];
    // An index equal to the entry count is past the last scan.
    EXPECT_EQ(KtGetScanEntryDigits(std::size(rows), digits, sizeof digits), KtErrorNotAvailable);
    // Seven bytes are refused, though no code above has more than six digits.
    EXPECT_EQ(KtGetScanEntryDigits(0, digits, 7), KtErrorInvalidArgument);
    EXPECT_EQ(KtGetScanEntryDigits(0, nullptr, 8), KtErrorInvalidArgument);
    // A space among the digits is refused.
    EXPECT_EQ(KtSelectNetworkByCode(1, "26 01", 1), KtErrorInvalidArgument);
    EXPECT_EQ(KtSelectNetworkByCode(1, nullptr, 1), KtErrorInvalidArgument);
    // Mode 0 needs no code, so a null code is accepted.
    EXPECT_EQ(KtSelectNetworkByCode(0, nullptr, 0), KtSuccess);
}

// The registered network's code comes out with the digits the card wrote,
// and the card names its operator by the long name again afterwards.
TEST_F(NetworkRegistration, RegisteredNetworkCodeKeepsItsDigits) {
    const char* const codes[] = {"00101", "00102", "310260", "26201"};
    sim.Edit([&](cardsim::CardState& s) {
        s.network.operators.clear();
        for (const char* code : codes) s.network.operators.push_back({code, "Net", "N", 2});
    });
    ASSERT_TRUE(BringUp());
    for (const char* code : codes) {
        SCOPED_TRACE(code);
        // The card answers for the network it is on; registration stays.
        sim.Edit([&](cardsim::CardState& s) { s.network.homeCode = code; });
        char digits[8];
        // The 'x' fill shows the digits are terminated right after the code.
        std::memset(digits, 'x', sizeof digits);
        ASSERT_EQ(KtGetOperatorCode(digits, sizeof digits), KtSuccess);
        EXPECT_STREQ(digits, code);
        // The session format is back at 0 after the code query, so the following name query reads
        // "Net" and not digits.
        EXPECT_EQ(sim.Snapshot().session.copsFormat, 0);
        char name[17];
        ASSERT_EQ(KtGetOperatorName(name, sizeof name, nullptr), KtSuccess);
        EXPECT_STREQ(name, "Net");
    }
    char digits[8];
    // Seven bytes are refused here too, as is a null buffer.
    EXPECT_EQ(KtGetOperatorCode(digits, 7), KtErrorInvalidArgument);
    EXPECT_EQ(KtGetOperatorCode(nullptr, 8), KtErrorInvalidArgument);
    // Not registered: nothing is asked, and the buffer is empty.
    GSM::TheDevice().SetPacketSwitchedState(0, 1);
    Mark();
    std::memset(digits, 'x', sizeof digits);
    ASSERT_EQ(KtGetOperatorCode(digits, sizeof digits), KtSuccess);
    EXPECT_EQ(std::string(digits, sizeof digits), std::string(sizeof digits, '\0'));
    EXPECT_EQ(SentSinceMark("AT+COPS*"), 0);
}

}  // namespace
