// SPDX-License-Identifier: GPL-2.0-or-later
// The data connection against the simulated card, with the host's network
// programs replaced by recording stand-ins under the test root: the order
// of card commands and host steps, the state machine, the error callback
// and the name-server files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "connection/connection_fixture.h"
#include "kite/communicator/card_info.h"
#include "kite/connection/host_files.h"
#include "kite/connection/ndis_connection.h"
#include "kite/device/device.h"
#include "kite/device/device_types.h"
#include "kite/frame/card_hold.h"
#include "kite/kite.h"
#include "support/test_seam.h"

using Lines = std::vector<std::string>;

namespace {

// The resolv.conf text the library writes while connected. It has one tab-separated nameserver
// line per DNS address of the call, kDns1 then kDns2, and no search line, so the host's own
// entries are gone until disconnect.
const std::string kConnectedResolvConf = "nameserver\t192.0.2.53\nnameserver\t192.0.2.54\n";
// The two host steps a successful connect logs, in this order: the interface gets the call's
// address kIp with a single-host netmask, then the default route goes through it. Tests append the
// teardown line to a copy when they expect a disconnect.
const Lines kHostUp = {"ifconfig vyn0 192.0.2.10 netmask 255.255.255.255 up",
                       "route add default dev vyn0"};
// Where the host's resolv.conf is kept while connected. Tests expect it only between connect and
// disconnect, holding kOriginalResolvConf.
const char* const kBackup = "etc/resolv.conf.vyn0_backup";
// The mark that vyn0's record may be with resolvconf.
const char* const kResolvconfMark = "run/wayfarerlink-vyn0.resolvconf";

// Each test here starts from an Initialized device with an empty card transcript, so it can call
// KtConnect directly.
class Connection : public ConnectionFixture {
  protected:
    void SetUp() override {
        ConnectionFixture::SetUp();
        ASSERT_TRUE(PlugInitialized());
        // Cleared after plugging, so that Commands() shows only what the test itself causes and
        // not the initialization exchange.
        sim.ClearTranscript();
    }

    // Connects and waits for Connected.
    void ConnectAndWait(const char* apn = "internet") {
        // KtConnect returns 0 once the attempt has started, and Connected arrives later from
        // polling. The wait is needed before the host state is meaningful.
        ASSERT_EQ(KtConnect(apn, nullptr, nullptr), 0);
        ASSERT_TRUE(WaitForConnectionState(GSM::Connected));
    }

    // Card commands since the last ClearTranscript without the periodic polls, so expected
    // sequences do not depend on timing.
    Lines Commands() const { return CommandsBesidesPolls(sim); }
};

}  // namespace

// Checks the whole sequence. Connecting sends the profile with auth type 0, the context with the
// APN, the call start, a state query and then the data query. Disconnecting sends only the call
// end, takes the interface down, restores resolv.conf from the backup and removes the backup.
TEST_F(Connection, ConnectAndDisconnectInOrder) {
    LogCapture log;
    ASSERT_EQ(KtConnect("internet", nullptr, nullptr), 0);
    // The interface is configured only once a poll has seen the call up.
    ASSERT_TRUE(WaitForConnectionState(GSM::Connected));
    // Waiting for the address query makes sure the transcript is complete before it is sliced
    // below.
    ASSERT_TRUE(sim.WaitForCommand("AT_OWANDATA?"));
    const Lines commands = Commands();
    // Three setup commands, the first state query and the data query make five. More state queries
    // may come between the last two, so only the first four and the last one are pinned.
    ASSERT_GE(commands.size(), 5u);
    EXPECT_EQ(Lines(commands.begin(), commands.begin() + 3),
              Lines({"AT$QCPDPP=1,0", "AT+CGDCONT=1,\"IP\",\"internet\"", "AT_OWANCALL=1,1,1"}));
    EXPECT_EQ(commands[3], "AT_OWANCALL?");
    EXPECT_EQ(commands.back(), "AT_OWANDATA?");
    EXPECT_EQ(HostLog(), kHostUp);
    EXPECT_EQ(ReadHostFile("etc/resolv.conf"), kConnectedResolvConf);
    EXPECT_EQ(ReadHostFile(kBackup), kOriginalResolvConf);
    EXPECT_TRUE(log.Contains("Connection successfully registered"));

    // Cleared again, so the next check sees only what KtDisconnect sent.
    sim.ClearTranscript();
    ASSERT_EQ(KtDisconnect(), 0);
    EXPECT_EQ(Commands(), Lines({"AT_OWANCALL=1,0,1"}));
    Lines expected = kHostUp;
    expected.push_back("ifconfig vyn0 0.0.0.0 down");
    // KtDisconnect has already run the interface-down step by the time it returns, because the log
    // is read right after the call with no wait.
    EXPECT_EQ(HostLog(), expected);
    EXPECT_EQ(ReadHostFile("etc/resolv.conf"), kOriginalResolvConf);
    EXPECT_FALSE(HostFileExists(kBackup));
    EXPECT_EQ(ConnectionState(), GSM::Disconnected);
    // The log reports all four states, but the notifications to the event callback arrive
    // asynchronously, so their count is awaited separately below.
    EXPECT_EQ(StateChanges(log),
              Lines({"Connecting", "Connected", "Disconnecting", "Disconnected"}));
    EXPECT_TRUE(
        WaitUntil([&] { return ConnectionEventCount() == 4; }, std::chrono::milliseconds(1000)));
}

// Three full cycles must each put back the same bytes. A backup lost or overwritten on a later
// cycle would show up here, and the mode check catches a restore that changes permissions.
TEST_F(Connection, CyclesLeaveResolvConfByteForByte) {
    struct stat before {};
    ASSERT_EQ(stat(HostPath("etc/resolv.conf").c_str(), &before), 0);
    for (int cycle = 0; cycle < 3; ++cycle) {
        ConnectAndWait();
        ASSERT_EQ(ReadHostFile("etc/resolv.conf"), kConnectedResolvConf);
        ASSERT_EQ(KtDisconnect(), 0);
        ASSERT_EQ(ReadHostFile("etc/resolv.conf"), kOriginalResolvConf) << "cycle " << cycle;
    }
    struct stat after {};
    ASSERT_EQ(stat(HostPath("etc/resolv.conf").c_str(), &after), 0);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_FALSE(HostFileExists(kBackup));
}

// The password reaches the card and the card stores it with auth type 1, but every log line shows
// "<password>" in its place.
TEST_F(Connection, CredentialsAreSentButNeverLogged) {
    LogCapture log;
    ASSERT_EQ(KtConnect("internet", "wayfarer", "Zq9-secret"), 0);
    ASSERT_TRUE(sim.WaitForCommand("AT_OWANCALL=1,1,1"));
    // The profile command carries the context id, auth type 1, then the password before the user.
    EXPECT_EQ(Commands().front(), "AT$QCPDPP=1,1,Zq9-secret,wayfarer");
    EXPECT_TRUE(log.Contains("Kt: Modem write: [AT$QCPDPP=1,1,<password>,wayfarer]"));
    // Every captured line is searched, so a copy of the secret in any form of port logging fails
    // the test.
    for (const std::string& line : log.Lines()) {
        EXPECT_EQ(line.find("Zq9-secret"), std::string::npos) << line;
        // Not even as the hexadecimal port log.
        EXPECT_EQ(line.find("5a 71 39 2d"), std::string::npos) << line;
    }
    // The snapshot shows what the simulated card stored, independent of the command text.
    const cardsim::CardState card = sim.Snapshot();
    EXPECT_EQ(card.wan.authType, 1);
    EXPECT_EQ(card.wan.authUser, "wayfarer");
    EXPECT_EQ(card.wan.authPassword, "Zq9-secret");
}

// A user with an empty password sends no credentials (type 0). With no APN the context command is
// skipped, so the call start follows the profile directly.
TEST_F(Connection, WithoutBothCredentialsOrApn) {
    ASSERT_EQ(KtConnect(nullptr, "wayfarer", ""), 0);
    ASSERT_TRUE(sim.WaitForCommand("AT_OWANCALL=1,1,1"));
    // Type 0 and no context definition: the card's stored APN is used.
    const Lines commands = Commands();
    ASSERT_GE(commands.size(), 2u);
    EXPECT_EQ(Lines(commands.begin(), commands.begin() + 2),
              Lines({"AT$QCPDPP=1,0", "AT_OWANCALL=1,1,1"}));
}

// Each case puts a quote, comma, CR/LF or a character outside the APN alphabet into a field that
// would be sent. KtConnect must refuse every one synchronously, before any state change or card
// command.
TEST_F(Connection, TextsThatWouldEndTheirFieldAreRefusedBeforeAnythingIsSent) {
    struct Case {
        const char* apn;
        const char* user;
        const char* password;
    } cases[] = {
        {"internet\";+CFUN=0;\"", nullptr, nullptr},
        {"internet\r\nAT+CFUN=0", nullptr, nullptr},
        {"internet", "user,1", "secret"},
        {"internet", "user", "pass\rAT+CFUN=0"},
        {"internet", "user\"", "secret"},
        {"a,b", nullptr, nullptr},
        {"x@y_z^{", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KtConnect(c.apn, c.user, c.password), KtErrorInvalidArgument) << c.apn;
    }
    // The pause gives a command that a wrongly accepted case queued time to reach the simulated
    // card before the transcript is checked.
    SleepMs(100);
    EXPECT_TRUE(Commands().empty());
    EXPECT_EQ(ConnectionState(), GSM::Disconnected);
    // No notification at all, because a refused connect never enters Connecting.
    EXPECT_EQ(ConnectionEventCount(), 0u);
    // An APN of letters, digits, '.' and '-' is sent, and credentials that
    // are not sent (one of the two empty) are not checked.
    EXPECT_EQ(KtConnect("a-1.b", "user,1", ""), 0);
}

// The simulated card reports the call as failed after two connect polls. The library must send one
// connection error with code 0x84000012 and extra 0, return to Disconnected, and leave the host
// untouched.
TEST_F(Connection, CallFailingWhileConnectingReportsConnectionLost) {
    sim.Edit([](cardsim::CardState& s) {
        s.wan.outcome = cardsim::WanOutcome::Fails;
        s.wan.connectPolls = 2;
    });
    ASSERT_EQ(KtConnect("internet", nullptr, nullptr), 0);
    ASSERT_TRUE(notifications.WaitForErrors(1, std::chrono::milliseconds(3000)));
    const RecordedError error = notifications.Errors().front();
    EXPECT_EQ(error.kind, KtErrorKindConnection);
    EXPECT_EQ(static_cast<unsigned>(error.code), 0x84000012u);
    EXPECT_EQ(error.extra, 0);
    EXPECT_TRUE(WaitForConnectionState(GSM::Disconnected));
    // Host steps run only once the call is up, so a call that never came up leaves nothing to
    // undo.
    EXPECT_TRUE(HostLog().empty());
    EXPECT_EQ(ReadHostFile("etc/resolv.conf"), kOriginalResolvConf);
}

// A state answer of call 1 in state 0 while connecting ends the attempt as an ordinary
// Disconnected, without an error notification.
TEST_F(Connection, CallDownWhileConnectingEndsQuietly) {
    sim.Script("_OWANCALL?", {"_OWANCALL: 1, 0"});
    ASSERT_EQ(KtConnect("internet", nullptr, nullptr), 0);
    ASSERT_TRUE(WaitForConnectionState(GSM::Disconnected));
    // Gives a late error notification time to arrive before asserting that there is none.
    SleepMs(150);
    EXPECT_TRUE(notifications.Errors().empty());
    EXPECT_TRUE(HostLog().empty());
}

TEST_F(Connection, OtherStatesAndCallsKeepPolling) {
    // State 2 (connecting), then lines of another call: nothing changes
    // until call 1 is reported up.
    sim.Script("_OWANCALL?", {"_OWANCALL: 1, 2"}, "OK", 2);
    // Scripted answers are used up first: two answers of state 2, then one with call 2 up and call
    // 1 in state 4. Only the default answer after them reports call 1 up, so at least 2 + 1 + 1 =
    // 4 queries are needed.
    sim.Script("_OWANCALL?", {"_OWANCALL: 2, 1", "_OWANCALL: 1, 4"}, "OK", 1);
    ASSERT_EQ(KtConnect("internet", nullptr, nullptr), 0);
    ASSERT_TRUE(WaitForConnectionState(GSM::Connected));
    EXPECT_GE(sim.CountCommands("AT_OWANCALL?"), 4);
    EXPECT_EQ(HostLog(), kHostUp);
}

// Only context 1 belongs to the call. An unsolicited report for context 2 must change nothing and
// send nothing, while the loss of context 1 tears the connection down.
TEST_F(Connection, PdpContextOneLostDisconnectsContextTwoDoesNot) {
    ConnectAndWait();
    sim.ClearTranscript();
    sim.Unsolicited("_OGACT: 2,0");
    SleepMs(200);
    EXPECT_EQ(ConnectionState(), GSM::Connected);
    EXPECT_TRUE(Commands().empty());
    // The network ends the call: the card reports "_OGACT: 1,0".
    sim.DropWanCall();
    ASSERT_TRUE(WaitForConnectionState(GSM::Disconnected));
    // Even when the network ended the call, the library still sends the call-end command once.
    EXPECT_EQ(Commands(), Lines({"AT_OWANCALL=1,0,1"}));
    EXPECT_EQ(HostLog().back(), "ifconfig vyn0 0.0.0.0 down");
    EXPECT_EQ(ReadHostFile("etc/resolv.conf"), kOriginalResolvConf);
}

// Walks the guards through each state: no connection, Connecting, Connected, and after
// KtUninitialize. The three Ext operations are refused as unsupported in every one of them.
TEST_F(Connection, StateChecksAndUnsupportedOperations) {
    EXPECT_EQ(KtDisconnect(), KtErrorNotConnected);
    EXPECT_TRUE(HostLog().empty());
    EXPECT_TRUE(Commands().empty());
    auto unsupported = [] {
        EXPECT_EQ(KtExtOperationA(nullptr, 1, 2, 3, 4), KtErrorNotSupported);
        EXPECT_EQ(KtExtOperationB(nullptr, 1, 2), KtErrorNotSupported);
        EXPECT_EQ(KtExtOperationC(nullptr), KtErrorNotSupported);
    };
    unsupported();
    // Keeping call 1 in state 2 holds the connection in Connecting, so the second KtConnect meets
    // the guard for that state.
    sim.Script("_OWANCALL?", {"_OWANCALL: 1, 2"});
    ASSERT_EQ(KtConnect("internet", nullptr, nullptr), 0);
    EXPECT_EQ(KtConnect("internet", nullptr, nullptr), KtErrorAlreadyConnected);
    unsupported();
    // Without the script the default answer reports the call up and the connection reaches
    // Connected.
    sim.ClearScripts();
    ASSERT_TRUE(WaitForConnectionState(GSM::Connected));
    EXPECT_EQ(KtConnect("internet", nullptr, nullptr), KtErrorAlreadyConnected);
    unsupported();
    ASSERT_EQ(KtDisconnect(), 0);
    KtUninitialize();
    unsupported();
    EXPECT_EQ(KtConnect("internet", nullptr, nullptr), KtErrorNotInitialized);
    EXPECT_EQ(KtDisconnect(), KtErrorNotInitialized);
}

TEST_F(Connection, CardWithoutPortDuringCall) {
    // Without this capability the card's port cannot be used during a call. The authentication
    // step's guard already counts the new attempt as Connecting and refuses with KtErrorPortBusy,
    // before any command is sent.
    ChangeTestCard([](PwCardInfo& record) {
        record.capabilityFlags &= ~static_cast<std::uint32_t>(PwCapPortUsableWhileConnected);
    });
    // The authentication's guard already sees Connecting.
    EXPECT_EQ(KtConnect("internet", nullptr, nullptr), KtErrorPortBusy);
    EXPECT_EQ(ConnectionState(), GSM::Disconnected);
    EXPECT_TRUE(Commands().empty());

    ChangeTestCard([](PwCardInfo& record) {
        record.capabilityFlags &= ~static_cast<std::uint32_t>(PwCapAuthentication);
    });
    // Keeps the attempt in Connecting for the checks that follow.
    sim.Script("_OWANCALL?", {"_OWANCALL: 1, 2"});
    // Without authentication and APN only the call is started (basic guard).
    ASSERT_EQ(KtConnect(nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(Commands(), Lines({"AT_OWANCALL=1,1,1"}));
    // A second connect during Connecting on this card gets KtErrorPortBusy rather than
    // KtErrorAlreadyConnected.
    EXPECT_EQ(KtConnect(nullptr, nullptr, nullptr), KtErrorPortBusy);
    // The attempt that the card never completes can still be ended.
    EXPECT_EQ(ConnectionState(), GSM::Connecting);
    // Disconnect is still allowed in Connecting on such a card, and it sends the call end.
    EXPECT_EQ(KtDisconnect(), 0);
    EXPECT_EQ(ConnectionState(), GSM::Disconnected);
    EXPECT_EQ(Commands(), Lines({"AT_OWANCALL=1,1,1", "AT_OWANCALL=1,0,1"}));
    EXPECT_TRUE(HostLog().empty());
    EXPECT_EQ(ReadHostFile("etc/resolv.conf"), kOriginalResolvConf);
    // Once back in Disconnected, a further disconnect is refused.
    EXPECT_EQ(KtDisconnect(), KtErrorNotConnected);
}

// The card answers ERROR to the call end. KtDisconnect reports KtErrorAtError but still sets
// Disconnected, takes the interface down and restores resolv.conf and the backup.
TEST_F(Connection, DisconnectWhoseCommandFailsStillCleansTheHost) {
    ConnectAndWait();
    sim.Script("_OWANCALL=1,0,1", {}, "ERROR");
    EXPECT_EQ(KtDisconnect(), KtErrorAtError);
    EXPECT_EQ(ConnectionState(), GSM::Disconnected);
    EXPECT_EQ(HostLog().back(), "ifconfig vyn0 0.0.0.0 down");
    EXPECT_EQ(ReadHostFile("etc/resolv.conf"), kOriginalResolvConf);
    EXPECT_FALSE(HostFileExists(kBackup));
}

TEST_F(Connection, IfconfigFailingReportsAndLeavesTheHostClean) {
    InstallStandIn("ifconfig", 1);
    LogCapture log;
    ASSERT_EQ(KtConnect("internet", nullptr, nullptr), 0);
    ASSERT_TRUE(notifications.WaitForErrors(1, std::chrono::milliseconds(3000)));
    EXPECT_EQ(notifications.Errors().front().kind, KtErrorKindConnection);
    // The same code appears in lowercase hex in the WanCallStateChanged log line checked below.
    EXPECT_EQ(static_cast<unsigned>(notifications.Errors().front().code), 0x8400001Du);
    ASSERT_TRUE(WaitForConnectionState(GSM::Disconnected));
    // Nothing after the failed step ran, and nothing was there to undo.
    EXPECT_EQ(HostLog(), Lines({kHostUp[0]}));
    EXPECT_TRUE(
        log.Contains("Kt: NdisConnection::RegisterConnection(): 'ifconfig' failed with 256"));
    EXPECT_TRUE(
        log.Contains("NdisConnection::WanCallStateChanged(): RegisterConnection() failed "
                     "with 0x8400001d, disconnecting..."));
    EXPECT_EQ(ReadHostFile("etc/resolv.conf"), kOriginalResolvConf);
    EXPECT_FALSE(HostFileExists(kBackup));
    // The state sequence skips Connected entirely.
    EXPECT_EQ(StateChanges(log), Lines({"Connecting", "Disconnecting", "Disconnected"}));
}

// route fails after the interface came up, so the interface is taken down again and the error is
// KtErrorSystemCommandFailed.
TEST_F(Connection, RouteFailingTakesTheInterfaceDownAgain) {
    InstallStandIn("route", 7);
    ASSERT_EQ(KtConnect("internet", nullptr, nullptr), 0);
    ASSERT_TRUE(notifications.WaitForErrors(1, std::chrono::milliseconds(3000)));
    EXPECT_EQ(notifications.Errors().front().code, KtErrorSystemCommandFailed);
    ASSERT_TRUE(WaitForConnectionState(GSM::Disconnected));
    Lines expected = kHostUp;
    expected.push_back("ifconfig vyn0 0.0.0.0 down");
    EXPECT_EQ(HostLog(), expected);
    EXPECT_EQ(ReadHostFile("etc/resolv.conf"), kOriginalResolvConf);
}

// With resolv.conf gone, moving it to the backup fails and the connect is undone. The library does
// not create either file afterwards.
TEST_F(Connection, MissingResolvConfFailsTheConnect) {
    ASSERT_EQ(unlink(HostPath("etc/resolv.conf").c_str()), 0);
    LogCapture log;
    ASSERT_EQ(KtConnect("internet", nullptr, nullptr), 0);
    ASSERT_TRUE(notifications.WaitForErrors(1, std::chrono::milliseconds(3000)));
    EXPECT_EQ(notifications.Errors().front().code, KtErrorSystemCommandFailed);
    ASSERT_TRUE(WaitForConnectionState(GSM::Disconnected));
    EXPECT_TRUE(log.Contains("Kt: NdisConnection::RegisterDns(): 'mv' failed with 2"));
    EXPECT_EQ(HostLog().back(), "ifconfig vyn0 0.0.0.0 down");
    EXPECT_FALSE(HostFileExists("etc/resolv.conf"));
    EXPECT_FALSE(HostFileExists(kBackup));
}

// A data answer the library cannot use for the call ends the attempt with KtErrorUnexpectedAnswer,
// before any host step.
TEST_F(Connection, CardWithoutAddressesForTheCall) {
    sim.Script("_OWANDATA?", {"_OWANDATA: 2, 1.1.1.1, 2.2.2.2, 3.3.3.3, 4.4.4.4"});
    ASSERT_EQ(KtConnect("internet", nullptr, nullptr), 0);
    ASSERT_TRUE(notifications.WaitForErrors(1, std::chrono::milliseconds(3000)));
    EXPECT_EQ(notifications.Errors().front().code, KtErrorUnexpectedAnswer);
    ASSERT_TRUE(WaitForConnectionState(GSM::Disconnected));
    EXPECT_TRUE(HostLog().empty());
}

TEST_F(Connection, CardPulledWhileConnectedRestoresTheHost) {
    ConnectAndWait();
    sim.Unplug();
    // Unplugging alone must drive the connection to Disconnected and restore the host; the test
    // calls no disconnect.
    ASSERT_TRUE(WaitForDeviceState(GSM::NotFound));
    EXPECT_EQ(ConnectionState(), GSM::Disconnected);
    EXPECT_EQ(HostLog().back(), "ifconfig vyn0 0.0.0.0 down");
    EXPECT_EQ(ReadHostFile("etc/resolv.conf"), kOriginalResolvConf);
    EXPECT_FALSE(HostFileExists(kBackup));
}

TEST_F(Connection, DriverLettingGoWhileConnectedRestoresTheHostQuickly) {
    ConnectAndWait();
    const auto start = std::chrono::steady_clock::now();
    // The call is dropped first, then the card disappears 50 ms later. Teardown must not wait for
    // card answers, which the 3 s bound below asserts.
    sim.Unplug({cardsim::UnplugOrder::HangUpFirst, 50});
    ASSERT_TRUE(WaitForDeviceState(GSM::NotFound));
    // The card cannot answer any more; nothing waits for it.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    EXPECT_EQ(ConnectionState(), GSM::Disconnected);
    EXPECT_EQ(HostLog().back(), "ifconfig vyn0 0.0.0.0 down");
    EXPECT_EQ(ReadHostFile("etc/resolv.conf"), kOriginalResolvConf);
}

TEST_F(Connection, LeavingTheLibraryWhileConnectedEndsTheCall) {
    ConnectAndWait();
    sim.ClearTranscript();
    // Uninitializing while connected sends the call end and restores the host, the same as
    // KtDisconnect.
    KtUninitialize();
    EXPECT_EQ(Commands(), Lines({"AT_OWANCALL=1,0,1"}));
    EXPECT_EQ(HostLog().back(), "ifconfig vyn0 0.0.0.0 down");
    EXPECT_EQ(ReadHostFile("etc/resolv.conf"), kOriginalResolvConf);
}

// ---- Name-server backups -------------------------------------------------------------

class ConnectionBackup : public ConnectionFixture {};

// Simulates a run that died while connected: resolv.conf holds the network's servers and the
// backup holds the original. KtInitialize must move the backup back.
TEST_F(ConnectionBackup, BackupLeftByARunThatDiedIsRestoredAtStart) {
    // The fixture's SetUp already started the library. Stopping it lets the files be staged before
    // the next start.
    KtUninitialize();
    WriteHostFile("etc/resolv.conf", kConnectedResolvConf);
    WriteHostFile(kBackup, kOriginalResolvConf);
    ASSERT_EQ(KtInitialize(nullptr, &NotificationLog::OnEvent, &NotificationLog::OnError), 0);
    EXPECT_EQ(ReadHostFile("etc/resolv.conf"), kOriginalResolvConf);
    EXPECT_FALSE(HostFileExists(kBackup));
}

TEST_F(ConnectionBackup, OnlyABackupThisProgramMadeIsRestored) {
    KtUninitialize();
    WriteHostFile("elsewhere", "nameserver 203.0.113.66\n");
    // The backup path is a symlink rather than a regular file of this program's, so the start
    // leaves resolv.conf alone, and the file it points to is never read or written.
    ASSERT_EQ(symlink(HostPath("elsewhere").c_str(), HostPath(kBackup).c_str()), 0);
    ASSERT_EQ(KtInitialize(nullptr, &NotificationLog::OnEvent, &NotificationLog::OnError), 0);
    EXPECT_EQ(ReadHostFile("etc/resolv.conf"), kOriginalResolvConf);
    // A connect then makes its own backup in place of the link...
    ASSERT_TRUE(PlugInitialized());
    ASSERT_EQ(KtConnect("internet", nullptr, nullptr), 0);
    ASSERT_TRUE(WaitForConnectionState(GSM::Connected));
    EXPECT_EQ(ReadHostFile("elsewhere"), "nameserver 203.0.113.66\n");
    // ...and puts back the file that was in place.
    ASSERT_EQ(KtDisconnect(), 0);
    EXPECT_EQ(ReadHostFile("etc/resolv.conf"), kOriginalResolvConf);
    EXPECT_FALSE(HostFileExists(kBackup));
}

TEST_F(ConnectionBackup, DisconnectWithoutBackupLeavesResolvConfAlone) {
    ASSERT_TRUE(PlugInitialized());
    ASSERT_EQ(KtConnect("internet", nullptr, nullptr), 0);
    ASSERT_TRUE(WaitForConnectionState(GSM::Connected));
    ASSERT_EQ(unlink(HostPath(kBackup).c_str()), 0);
    WriteHostFile("etc/resolv.conf", "changed by someone\n");
    ASSERT_EQ(KtDisconnect(), 0);
    EXPECT_EQ(ReadHostFile("etc/resolv.conf"), "changed by someone\n");
}

// A backup of this program's that could not be put back on disconnect (it
// is larger than a name-server file can be) would leave the network's name
// servers in place for good: the connect's name-server step is refused and
// resolv.conf is never replaced.
TEST_F(ConnectionBackup, BackupThatCouldNotBePutBackRefusesTheNameServers) {
    ASSERT_TRUE(PlugInitialized());
    // One byte over the host-file limit, and 1 GiB.
    const off_t sizes[] = {static_cast<off_t>(kKtHostFileLimit + 1), off_t{1} << 30};
    size_t errors = 0;
    for (const off_t size : sizes) {
        // Writing an empty file and truncating it gives the wanted size without writing its bytes,
        // even the 1 GiB one.
        WriteHostFile(kBackup, "");
        ASSERT_EQ(truncate(HostPath(kBackup).c_str(), size), 0);
        ASSERT_EQ(KtConnect("internet", nullptr, nullptr), 0);
        // The error count is cumulative across the loop, so each round waits for one more.
        ASSERT_TRUE(notifications.WaitForErrors(++errors, std::chrono::milliseconds(5000))) << size;
        EXPECT_EQ(notifications.Errors().back().code, KtErrorSystemCommandFailed) << size;
        ASSERT_TRUE(WaitForConnectionState(GSM::Disconnected)) << size;
        EXPECT_EQ(ReadHostFile("etc/resolv.conf"), kOriginalResolvConf) << size;
        struct stat info {};
        // The refused step left the oversized backup exactly as it was, neither replaced nor
        // removed.
        ASSERT_EQ(stat(HostPath(kBackup).c_str(), &info), 0);
        EXPECT_EQ(info.st_size, size);
    }
}

// ---- resolvconf -------------------------------------------------------------------------

class ConnectionResolvconf : public ConnectionFixture {
  protected:
    // Installed before the library starts, so the library registers name servers through
    // resolvconf for the whole test instead of replacing resolv.conf.
    void PrepareHost() override {
        ConnectionFixture::PrepareHost();
        InstallStandIn("resolvconf", resolvconfStatus, true);
    }
    int resolvconfStatus = 0;
};

TEST_F(ConnectionResolvconf, RecordIsAddedAndWithdrawn) {
    ASSERT_TRUE(PlugInitialized());
    ASSERT_EQ(KtConnect("internet", nullptr, nullptr), 0);
    ASSERT_TRUE(WaitForConnectionState(GSM::Connected));
    Lines expected = kHostUp;
    for (const char* line :
         {"resolvconf -a vyn0", "  nameserver\t192.0.2.53", "  nameserver\t192.0.2.54"}) {
        expected.push_back(line);
    }
    EXPECT_EQ(HostLog(), expected);
    EXPECT_FALSE(HostFileExists("etc/resolv_vyn0.conf"));
    EXPECT_EQ(ReadHostFile("etc/resolv.conf"), kOriginalResolvConf);
    EXPECT_FALSE(HostFileExists(kBackup));

    ASSERT_EQ(KtDisconnect(), 0);
    expected.push_back("ifconfig vyn0 0.0.0.0 down");
    expected.push_back("resolvconf -d vyn0");
    EXPECT_EQ(HostLog(), expected);
    EXPECT_EQ(ReadHostFile("etc/resolv.conf"), kOriginalResolvConf);
}

// A run that died while its record was with resolvconf leaves the mark, and
// the next start withdraws the record, once; not while another program has
// the card, whose record may be live.
TEST_F(ConnectionResolvconf, RecordLeftByARunThatDiedIsWithdrawnAtStart) {
    ASSERT_TRUE(PlugInitialized());
    ASSERT_EQ(KtConnect("internet", nullptr, nullptr), 0);
    ASSERT_TRUE(WaitForConnectionState(GSM::Connected));
    // The mark exists only while a record is registered with resolvconf.
    EXPECT_TRUE(HostFileExists(kResolvconfMark));
    ASSERT_EQ(KtDisconnect(), 0);
    EXPECT_FALSE(HostFileExists(kResolvconfMark));
    KtUninitialize();

    // As the run killed while connected left it.
    WriteHostFile(kResolvconfMark, "");
    const Lines before = HostLog();
    {
        // Holding the device node as another program would makes the next start skip the
        // withdrawal and keep the mark.
        KtNodeHold other;
        ASSERT_EQ(other.Take(HostPath("dev/ttyHS0")), KtSuccess);
        ASSERT_EQ(KtInitialize(nullptr, &NotificationLog::OnEvent, &NotificationLog::OnError), 0);
        EXPECT_EQ(HostLog(), before);
        KtUninitialize();
    }
    EXPECT_TRUE(HostFileExists(kResolvconfMark));

    // Once the node is free, the start withdraws the record once and removes the mark.
    ASSERT_EQ(KtInitialize(nullptr, &NotificationLog::OnEvent, &NotificationLog::OnError), 0);
    Lines expected = before;
    expected.push_back("resolvconf -d vyn0");
    EXPECT_EQ(HostLog(), expected);
    EXPECT_FALSE(HostFileExists(kResolvconfMark));
    ASSERT_TRUE(WaitForDeviceState(GSM::Found));
    // Initializing the device afterwards does not withdraw a second time.
    ASSERT_EQ(KtInitDevice(1, 0), 0);
    EXPECT_EQ(HostLog(), expected);
}

class ConnectionResolvconfFailing : public ConnectionResolvconf {
  protected:
    void PrepareHost() override {
        resolvconfStatus = 3;
        ConnectionResolvconf::PrepareHost();
    }
};

// resolvconf -a exits 3, logged as wait status 768 (3 shifted left by 8). The per-interface file
// written for it stays, and no -d follows because no record went in.
TEST_F(ConnectionResolvconfFailing, FailedAddKeepsTheFileAndReports) {
    LogCapture log;
    ASSERT_TRUE(PlugInitialized());
    ASSERT_EQ(KtConnect("internet", nullptr, nullptr), 0);
    ASSERT_TRUE(notifications.WaitForErrors(1, std::chrono::milliseconds(3000)));
    EXPECT_EQ(notifications.Errors().front().code, KtErrorSystemCommandFailed);
    ASSERT_TRUE(WaitForConnectionState(GSM::Disconnected));
    EXPECT_TRUE(log.Contains(
        "Kt: NdisConnection::RegisterDnsViaResolvconf(): 'resolvconf -a' failed with 768"));
    EXPECT_EQ(ReadHostFile("etc/resolv_vyn0.conf"), kConnectedResolvConf);
    // No record went in, so none is withdrawn.
    EXPECT_EQ(HostLog().back(), "ifconfig vyn0 0.0.0.0 down");
}
