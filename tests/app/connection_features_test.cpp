// SPDX-License-Identifier: GPL-2.0-or-later
// What the main window and the settings dialog add to connecting: stored
// credentials, the roaming guard, reconnecting, APN suggestions, the
// right-click menu and the details window.
#include <sys/stat.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/menu.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "app/app_device_model.h"
#include "app/app_events.h"
#include "app/app_log.h"
#include "app/app_settings.h"
#include "app/dlg_settings.h"
#include "app/frame_main.h"
#include "app/main_window_menu.h"
#include "app/panel_main.h"
#include "app/sarvo_app.h"
#include "kite/frame/log.h"
#include "profile/connection_settings.h"
#include "tests/app/app_test_support.h"

namespace {

using testing::_;
using testing::IsNull;
using testing::Return;
using testing::StrEq;

// Reads the whole file at path into one string, used to compare the settings file byte for byte. A
// file that cannot be opened gives an empty string, because its stream iterator is at end from the
// start.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Fixture that opens the main window on the fake library with an APN already stored, and keeps the
// window's panel for clicks and status checks. A test that calls UseDatabase gets its temporary
// root removed in TearDown.
class ConnectionFeaturesTest : public AppTest {
  protected:
    void SetUp() override {
        AppTest::SetUp();
        // When the base SetUp skipped the test, the window is never opened and panel stays null.
        // The test body does not run then.
        if (IsSkipped()) return;
        // Set before OpenMainWindow, so the frame starts with "internet.example". The connect
        // tests expect this APN in Connect.
        library.storedApn = "internet.example";
        OpenMainWindow();
        panel = frame->Panel();
    }

    void TearDown() override {
        // kiteRoot is only set by UseDatabase. The variable and the folder are cleared before the
        // base TearDown, so no later test reads this test's providers' database.
        if (!kiteRoot.empty()) {
            unsetenv("KITE_ROOT");
            std::filesystem::remove_all(kiteRoot);
        }
        AppTest::TearDown();
    }

    // Sends a button click for id to the panel's control of that id, with the control as the event
    // object. It then pumps the GUI, so that events the handler posts are also handled before the
    // test checks anything.
    void Click(int id) {
        wxCommandEvent click(wxEVT_BUTTON, id);
        click.SetEventObject(panel->FindWindow(id));
        panel->FindWindow(id)->GetEventHandler()->ProcessEvent(click);
        Pump();
    }

    // Because this is an ASSERT inside a void helper, a refused save ends only this helper. The
    // test carries on with the failure already recorded and the problem text in the message.
    void Save(const ConnectionSettings& settings) {
        std::string problem;
        ASSERT_TRUE(AppSettings::Save(settings, &problem)) << problem;
    }

    // A providers' database of our own under a private KITE_ROOT.
    void UseDatabase(const std::string& xml) {
        // mkdtemp rewrites the XXXXXX in place, so the path must be a writable array, and
        // afterwards it holds the created directory. Each call makes a fresh directory.
        char directory[] = "/tmp/app-root-XXXXXX";
        ASSERT_NE(mkdtemp(directory), nullptr);
        kiteRoot = directory;
        const std::string folder = kiteRoot + "/usr/share/mobile-broadband-provider-info";
        std::filesystem::create_directories(folder);
        std::ofstream(folder + "/serviceproviders.xml") << xml;
        // The overwrite flag 1 replaces any value KITE_ROOT had before.
        setenv("KITE_ROOT", directory, 1);
    }

    // Opens the dialog through the panel's settings button and returns what the frame holds as its
    // settings dialog. Callers assert that it is not null.
    DlgSettings* OpenSettings() {
        Click(ID_SETTINGS);
        return frame->SettingsDialog();
    }

    // Presses the dialog's Suggest; the first APN offered is picked.
    void PressSuggest(DlgSettings* dialog) {
        // Reset on every press, so a pick set earlier in the test does not carry over.
        apnAnswer = 0;
        wxCommandEvent click(wxEVT_BUTTON, ID_SUGGEST);
        // The click goes straight to the Suggest button's handler, not through Click, because the
        // button belongs to the dialog and not to the panel.
        dialog->suggestButton->GetEventHandler()->ProcessEvent(click);
        Pump();
    }

    // Runs the GUI until done() holds or the time is up.
    bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 10000) {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            Pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }

    wxString Status() const { return panel->statusText->GetLabel(); }

    PanelMain* panel = nullptr;
    std::string kiteRoot;
};

// One provider, Alpha, on mcc 901 and mnc 01, with two APNs: alpha.web has a user name and a
// password, alpha.fast has neither. The IMSI 901019999999999 and the operator code 90101 used
// below both begin with these digits.
const char kTwoApns[] = R"(<serviceproviders><country code="xx"><provider><name>Alpha</name>
<gsm><network-id mcc="901" mnc="01"/>
<apn value="alpha.web"><username>alice</username><password>secret</password></apn>
<apn value="alpha.fast"/></gsm></provider></country></serviceproviders>)";

// The saved user and password must reach Connect unchanged, together with the fixture's APN, and
// no message box may appear.
TEST_F(ConnectionFeaturesTest, ConnectPassesTheStoredCredentials) {
    ConnectionSettings settings;
    settings.user = "alice";
    settings.password = "s3cret";
    Save(settings);
    MakeReady();
    EXPECT_CALL(library, Connect(StrEq("internet.example"), StrEq("alice"), StrEq("s3cret")))
        .WillOnce(Return(KtSuccess));
    Click(ID_CONNECT);
    EXPECT_TRUE(boxes.empty());
}

// Masking with 0777 keeps only the permission bits, and 0600 is read and write for the owner
// alone. The dollar signs and the trailing backslash check that the value survives being written
// and then parsed again.
TEST_F(ConnectionFeaturesTest, SettingsFileIsPrivateAndHoldsThePassword) {
    ConnectionSettings settings;
    settings.password = "pa$$word\\";
    settings.allowRoaming = true;
    Save(settings);
    struct stat info = {};
    ASSERT_EQ(stat(SettingsFilePath().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // Read again as kitectl reads it.
    std::string problem;
    std::vector<std::string> wrong;
    const ConnectionSettings back =
        SettingsFromValues(ReadSettingsGroup(SettingsFilePath(), &problem), &wrong);
    EXPECT_EQ(back.password, "pa$$word\\");
    EXPECT_TRUE(back.allowRoaming);
    EXPECT_TRUE(wrong.empty());
}

// Each of the three bad values falls back to its default while the valid User is kept. The log
// gets exactly one line that names all three keys but not the password value. Because nothing is
// saved, the file keeps its bytes.
TEST_F(ConnectionFeaturesTest, WrongValuesGiveDefaultsOneLineAndNoRewrite) {
    const std::string path = SettingsFilePath();
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    const std::string text =
        "[Connection]\nUser=bob\nPassword=a,b\nReconnectAutomatically=7\nAllowRoaming=yes\n";
    std::ofstream(path) << text;
    // Logging is turned on and captured only around Reload. The sink is reset before the checks,
    // so nothing outside this step lands in log.
    std::vector<std::string> log;
    KtSetLogging(true);
    SetAppLogSink([&](const std::string& line) { log.push_back(line); });
    AppSettings::Reload();
    const ConnectionSettings settings = AppSettings::Current();
    SetAppLogSink({});
    KtSetLogging(false);
    EXPECT_EQ(settings.user, "bob");
    EXPECT_EQ(settings.password, "");
    EXPECT_FALSE(settings.reconnectAutomatically);
    EXPECT_FALSE(settings.allowRoaming);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0],
              "Settings in " + path +
                  ": wrong values for Password, ReconnectAutomatically, AllowRoaming; using the "
                  "defaults for them\n");
    EXPECT_EQ(log[0].find("a,b"), std::string::npos) << "a password value was logged";
    // Opening and closing the dialog without saving leaves the file alone.
    MakeReady();
    DlgSettings* dialog = OpenSettings();
    ASSERT_NE(dialog, nullptr);
    dialog->Close(false);
    Pump();
    EXPECT_EQ(ReadAll(path), text);
}

// For each case both fields are set together; the reason label and the Save button follow the text
// after one pump, and an empty reason means Save is enabled. The length limit is exact: 100
// characters pass and 101 are refused.
TEST_F(ConnectionFeaturesTest, CredentialFieldsRefuseWhatTheLibraryRefuses) {
    MakeReady();
    DlgSettings* dialog = OpenSettings();
    ASSERT_NE(dialog, nullptr);
    struct Case {
        std::string user;
        std::string password;
        std::string reason;
    };
    // Among them the characters where the window's rule and the library's
    // once differed: an apostrophe passed the window and failed every
    // Connect.
    const Case cases[] = {
        {"a,b", "", "Refused: the user name holds a comma."},
        {"ok", "say\"x", "Refused: the password holds a quote (\")."},
        {"ok", "a;b", "Refused: the password holds a semicolon."},
        {"ok", "o'neil", "Refused: the password holds an apostrophe (')."},
        {"a\nb", "", "Refused: the user name holds a line break."},
        {"ok", "a\tb", "Refused: the password holds a control character."},
        {"gr\xC3\xBC\xC3\x9F", "",
         "Refused: the user name holds a character other than printable ASCII."},
        {std::string(101, 'u'), "", "Refused: the user name is longer than 100 characters."},
        {std::string(100, 'u'), std::string(100, 'p'), ""},
        {"ok", "fine", ""},
    };
    // The cases run in order, so the last one, "ok" and "fine", is what stays in the fields and
    // what Save stores below.
    for (const Case& c : cases) {
        dialog->userText->SetValue(wxString::FromUTF8(c.user));
        dialog->passwordText->SetValue(wxString::FromUTF8(c.password));
        Pump();
        EXPECT_EQ(dialog->credentialReason->GetLabel(), c.reason) << c.user << " " << c.password;
        EXPECT_EQ(dialog->saveButton->IsEnabled(), c.reason.empty());
    }
    // Save stores them; the field shows the password masked.
    EXPECT_TRUE(dialog->passwordText->HasFlag(wxTE_PASSWORD));
    wxCommandEvent click(wxEVT_BUTTON, ID_SAVE);
    dialog->saveButton->GetEventHandler()->ProcessEvent(click);
    Pump();
    EXPECT_EQ(AppSettings::Current().user, "ok");
    EXPECT_EQ(AppSettings::Current().password, "fine");
    dialog->Close(false);
    Pump();
}

// The IMSI begins with Alpha's network code. Suggest offers both APNs, picks the first, and fills
// the fields with its user and password, but AppSettings stays unchanged.
TEST_F(ConnectionFeaturesTest, SuggestFillsTheFieldsWithTheUsersPick) {
    UseDatabase(kTwoApns);
    library.imsi = "901019999999999";
    MakeReady();
    DlgSettings* dialog = OpenSettings();
    ASSERT_NE(dialog, nullptr);
    PressSuggest(dialog);
    ASSERT_EQ(offeredApns.size(), 2u);
    EXPECT_EQ(offeredApns[0], "alpha.web (Alpha), user alice, password given");
    EXPECT_EQ(dialog->apnText->GetValue(), "alpha.web");
    EXPECT_EQ(dialog->userText->GetValue(), "alice");
    EXPECT_EQ(dialog->passwordText->GetValue(), "secret");
    // Nothing is stored until Save.
    EXPECT_EQ(AppSettings::Current().user, "");

    // A network the database does not list: the box says so, nothing changes.
    library.imsi = "90399";
    // Cleared so the size check counts only the box from this press. The IMSI 90399 matches no
    // network in the database.
    boxes.clear();
    PressSuggest(dialog);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find("No APN suggestion was found"), wxString::npos);
    EXPECT_EQ(dialog->apnText->GetValue(), "alpha.web");
    dialog->Close(false);
    Pump();
}

// A SIM that gives no IMSI: the registered network's code finds the APNs;
// without one either, the box says the code cannot be read.
TEST_F(ConnectionFeaturesTest, SuggestFallsBackToTheRegisteredNetwork) {
    // With an empty IMSI, the operator code 90101 finds Alpha's APNs. When the code is empty too,
    // the box reports that the network code cannot be read.
    UseDatabase(kTwoApns);
    library.imsi = "";
    library.operatorCode = "90101";
    MakeReady();
    DlgSettings* dialog = OpenSettings();
    ASSERT_NE(dialog, nullptr);
    PressSuggest(dialog);
    ASSERT_EQ(offeredApns.size(), 2u);
    EXPECT_EQ(dialog->apnText->GetValue(), "alpha.web");

    library.operatorCode = "";
    boxes.clear();
    PressSuggest(dialog);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find("network code cannot be read"), wxString::npos) << boxes[0].text;
    dialog->Close(false);
    Pump();
}

// With no stored APN, pressing Connect opens the list of both APNs. The first press must not
// connect; then apnAnswer 1 picks alpha.fast, which has no credentials, so Connect gets null for
// both, and the frame keeps the pick as its APN.
TEST_F(ConnectionFeaturesTest, EmptyApnAtConnectOffersSuggestionsAndNeverPicksSilently) {
    UseDatabase(kTwoApns);
    library.imsi = "901019999999999";
    library.storedApn = "";
    MakeReady();
    // Closing the list without a pick does not connect.
    EXPECT_CALL(library, Connect(_, _, _)).Times(0);
    Click(ID_CONNECT);
    EXPECT_EQ(offeredApns.size(), 2u);
    // Drops the zero-call expectation so the next expectation can allow one call.
    testing::Mock::VerifyAndClearExpectations(&library);
    // The pick is used, with its user name and password.
    apnAnswer = 1;
    EXPECT_CALL(library, Connect(StrEq("alpha.fast"), IsNull(), IsNull()))
        .WillOnce(Return(KtSuccess));
    Click(ID_CONNECT);
    EXPECT_EQ(frame->Apn(), "alpha.fast");
}

// While registered as roaming on "Abroad", a No answer must leave Connect uncalled and a Yes
// answer must call it. Once allowRoaming is saved, no question is asked at all.
TEST_F(ConnectionFeaturesTest, RoamingAsksBeforeConnecting) {
    library.device.packetSwitchedState = 5;
    MakeReady();
    SetRegistration(5, "Abroad", 2);
    answers = {wxNO};
    EXPECT_CALL(library, Connect(_, _, _)).Times(0);
    Click(ID_CONNECT);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "You are roaming on Abroad. Connect anyway?");
    EXPECT_EQ(boxes[0].style, wxYES_NO | wxICON_EXCLAMATION);
    testing::Mock::VerifyAndClearExpectations(&library);
    answers = {wxYES};
    EXPECT_CALL(library, Connect(_, _, _)).WillOnce(Return(KtSuccess));
    Click(ID_CONNECT);
    testing::Mock::VerifyAndClearExpectations(&library);
    // Allowed in the settings: no question.
    ConnectionSettings settings;
    settings.allowRoaming = true;
    Save(settings);
    boxes.clear();
    EXPECT_CALL(library, Connect(_, _, _)).WillOnce(Return(KtSuccess));
    Click(ID_CONNECT);
    EXPECT_TRUE(boxes.empty());
}

// The connection comes up, then the network ends it. With reconnectAutomatically set, the frame
// starts a wait, shows a countdown, and keeps the button as an enabled Disconnect. PumpUntil then
// runs the GUI until the timer calls Connect with the stored APN, after which the wait is over.
TEST_F(ConnectionFeaturesTest, DroppedConnectionIsMadeAgainAfterTheWait) {
    ConnectionSettings settings;
    settings.reconnectAutomatically = true;
    Save(settings);
    MakeReady();
    EXPECT_CALL(library, Connect(_, _, _)).WillOnce(Return(KtSuccess));
    Click(ID_CONNECT);
    SetConnectionState(1);
    SetConnectionState(2);
    testing::Mock::VerifyAndClearExpectations(&library);
    // The network ends the call.
    SetConnectionState(3);
    SetConnectionState(0);
    EXPECT_TRUE(frame->Reconnect().Waiting());
    EXPECT_EQ(Status(), "Reconnecting in 1 s");
    EXPECT_EQ(panel->connectButton->GetLabel(), "Disconnect");
    EXPECT_TRUE(panel->connectButton->IsEnabled());
    bool called = false;
    EXPECT_CALL(library, Connect(StrEq("internet.example"), _, _))
        .WillOnce(testing::Invoke([&](const char*, const char*, const char*) {
            called = true;
            return KtSuccess;
        }));
    EXPECT_TRUE(PumpUntil([&] { return called; }));
    EXPECT_FALSE(frame->Reconnect().Waiting());
}

// Pressing the button during the wait cancels it without calling Connect. The status goes back to
// the registration line and the button back to Connect.
TEST_F(ConnectionFeaturesTest, DisconnectDuringTheWaitStopsReconnecting) {
    ConnectionSettings settings;
    settings.reconnectAutomatically = true;
    Save(settings);
    MakeReady();
    Click(ID_CONNECT);
    SetConnectionState(2);
    SetConnectionState(0);
    ASSERT_TRUE(frame->Reconnect().Waiting());
    EXPECT_CALL(library, Connect(_, _, _)).Times(0);
    Click(ID_CONNECT);
    EXPECT_FALSE(frame->Reconnect().Waiting());
    EXPECT_EQ(Status(), "Registered to Testnet");
    EXPECT_EQ(panel->connectButton->GetLabel(), "Connect");
}

// Neither case starts a wait: a drop after the user pressed Disconnect, and a drop while roaming,
// even though the user agreed to connect.
TEST_F(ConnectionFeaturesTest, NoReconnectAfterUserDisconnectOrWhileRoaming) {
    ConnectionSettings settings;
    settings.reconnectAutomatically = true;
    Save(settings);
    MakeReady();
    Click(ID_CONNECT);
    SetConnectionState(2);
    Click(ID_CONNECT);  // the user disconnects
    SetConnectionState(0);
    EXPECT_FALSE(frame->Reconnect().Waiting());

    SetRegistration(5, "Abroad", 2);
    answers = {wxYES};
    Click(ID_CONNECT);
    SetConnectionState(2);
    SetConnectionState(0);
    EXPECT_FALSE(frame->Reconnect().Waiting());
}

// With connectWhenReady set, MakeReady leads to exactly one Connect, with the stored APN and null
// credentials. A later registration change adds no further call. When the card becomes ready again
// while roaming, it neither connects nor asks.
TEST_F(ConnectionFeaturesTest, ConnectsOnceWhenTheCardIsReadyIfAskedTo) {
    ConnectionSettings settings;
    settings.connectWhenReady = true;
    Save(settings);
    EXPECT_CALL(library, Connect(StrEq("internet.example"), IsNull(), IsNull()))
        .WillOnce(Return(KtSuccess));
    MakeReady();
    SetRegistration(1, "Testnet", 2);  // a later registration change: nothing more
    testing::Mock::VerifyAndClearExpectations(&library);
    // Not while roaming, and no question is asked.
    SetDeviceState(0);
    EXPECT_CALL(library, Connect(_, _, _)).Times(0);
    SetDeviceState(2);
    SetRegistration(5, "Abroad", 2);
    EXPECT_TRUE(boxes.empty());
}

// Standby disconnects through the library, and the drop that follows starts no wait. Waking up
// starts the wait, because a connection was up before standby. Clicking during the wait cancels
// it, and a second wake-up with no connection before it starts nothing.
TEST_F(ConnectionFeaturesTest, StandbyEndsWithoutReconnectingAndWakeUpConnectsAgain) {
    ConnectionSettings settings;
    settings.reconnectAutomatically = true;
    Save(settings);
    MakeReady();
    Click(ID_CONNECT);
    SetConnectionState(2);
    // Posts an application event of the given type to the frame through the app, then pumps so
    // that it is handled before the next check. The ASSERT ends only the lambda.
    auto post = [&](wxEventType type) {
        wxCommandEvent event = MakeAppEvent(type);
        ASSERT_TRUE(app->PostToFrame(event));
        Pump();
    };
    EXPECT_CALL(library, Disconnect()).WillOnce(Return(KtSuccess));
    post(EVT_STANDBY);
    SetConnectionState(0);
    EXPECT_FALSE(frame->Reconnect().Waiting()) << "reconnecting before the machine sleeps";
    post(EVT_RESUMED);
    EXPECT_TRUE(frame->Reconnect().Waiting());
    EXPECT_EQ(Status(), "Reconnecting in 1 s");
    // A second wake-up without a connection before it does nothing.
    Click(ID_CONNECT);
    post(EVT_RESUMED);
    EXPECT_FALSE(frame->Reconnect().Waiting());
}

// The unique_ptr owns the menu, which is not attached to any window. The details window reports
// figures by their label; after MakeReady they read not connected, Testnet and no roaming.
TEST_F(ConnectionFeaturesTest, RightClickMenuAndShortcutsReachTheNewWindows) {
    std::unique_ptr<wxMenu> menu(BuildMainWindowMenu());
    ASSERT_NE(menu->FindItem(ID_MENU_DETAILS), nullptr);
    EXPECT_EQ(menu->FindItem(ID_MENU_DETAILS)->GetItemLabel(), "Connection details...\tCtrl+D");
    ASSERT_NE(menu->FindItem(ID_MENU_SETTINGS), nullptr);
    MakeReady();
    wxCommandEvent details(wxEVT_MENU, ID_MENU_DETAILS);
    frame->GetEventHandler()->ProcessEvent(details);
    Pump();
    ASSERT_NE(frame->DetailsWindow(), nullptr);
    EXPECT_EQ(frame->DetailsWindow()->GetTitle(), "Connection details");
    EXPECT_EQ(frame->DetailsWindow()->Figure("Time connected"), "Not connected");
    EXPECT_EQ(frame->DetailsWindow()->Figure("Operator"), "Testnet");
    EXPECT_EQ(frame->DetailsWindow()->Figure("Roaming"), "no");
    wxCommandEvent settings(wxEVT_MENU, ID_MENU_SETTINGS);
    frame->GetEventHandler()->ProcessEvent(settings);
    Pump();
    EXPECT_NE(frame->SettingsDialog(), nullptr);
    frame->SettingsDialog()->Close(false);
    Pump();
}

}  // namespace
