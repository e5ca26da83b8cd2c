// SPDX-License-Identifier: GPL-2.0-or-later
// The main window against the fake library: layout, what each notification
// refreshes, the button handlers, the PIN check, closing.
#include <wx/button.h>
#include <wx/font.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include <cstring>

#include "app/app_device_model.h"
#include "app/app_events.h"
#include "app/frame_main.h"
#include "app/message_box.h"
#include "app/panel_main.h"
#include "app/sarvo_app.h"
#include "kite/connection/helper_faults.h"
#include "tests/app/app_test_support.h"

namespace {

using testing::_;
using testing::ElementsAre;
using testing::IsNull;
using testing::Return;
using testing::StrEq;

// Each case starts from a freshly opened main window, keeps its panel for direct access to the
// controls, and drives the window through the fake library's notifications, clicks and posted
// events.
class MainWindowTest : public AppTest {
  protected:
    void SetUp() override {
        AppTest::SetUp();
        // A case the base set-up skipped never opens a window, so frame and panel stay unset and
        // the body does not run.
        if (IsSkipped()) return;
        OpenMainWindow();
        panel = frame->Panel();
    }

    // Clicks the control with this id without the mouse: the button event goes through that
    // control's own handler, as a real click would, and Pump runs before the checks that follow.
    void Click(int id) {
        wxCommandEvent click(wxEVT_BUTTON, id);
        // Handlers that ask for the event's source get the button itself.
        click.SetEventObject(panel->FindWindow(id));
        panel->FindWindow(id)->GetEventHandler()->ProcessEvent(click);
        Pump();
    }

    // The extra value carries a payload, such as the message index 4 in the stored-message case.
    // The assertion fails when PostToFrame refuses, which the later cases show it does with no
    // frame attached or with the frame closing.
    void Post(wxEventType type, long extra = 0) {
        wxCommandEvent event = MakeAppEvent(type);
        event.SetExtraLong(extra);
        ASSERT_TRUE(app->PostToFrame(event));
        Pump();
    }

    wxString Status() const { return panel->statusText->GetLabel(); }
    // IsSameAs asks whether both bitmaps share one image, so this passes only when the panel shows
    // its own image for that level, not a copy of it.
    bool ShowsSignalImage(int level) const {
        return panel->signalBitmap->GetBitmap().IsSameAs(panel->signalImages[level]);
    }

    // Set in SetUp from the frame; null in a skipped case.
    PanelMain* panel = nullptr;
};

// What one child of the panel must look like, in the panel's child order. The class is checked
// with IsKindOf, so a subclass passes; an id of -1 stands for any id the toolkit gave out; a null
// label is left unchecked, as bitmaps have none.
struct ControlRow {
    wxClassInfo* kind;
    int id;
    const char* label;
    wxPoint position;
    wxSize size;  // wxDefaultSize: whatever the content needs
    long style;
    const char* name;
};

TEST_F(MainWindowTest, LayoutIsFixed) {
    EXPECT_EQ(frame->GetTitle(), "Wayfarerlink Connect");
    EXPECT_EQ(frame->GetSize(), wxSize(330, 91));
    EXPECT_EQ(frame->GetWindowStyleFlag(),
              wxCAPTION | wxSYSTEM_MENU | wxMINIMIZE_BOX | wxCLOSE_BOX | wxCLIP_CHILDREN);
    // The frame can be neither resized nor maximised.
    EXPECT_EQ(frame->GetWindowStyleFlag() & (wxRESIZE_BORDER | wxMAXIMIZE_BOX), 0);
    EXPECT_EQ(frame->GetName(), "frame");
    ASSERT_EQ(frame->GetIcons().GetIconCount(), 1u);
    EXPECT_EQ(frame->GetIcons().GetIconByIndex(0).GetSize(), wxSize(16, 16));
    EXPECT_EQ(frame->GetMenuBar(), nullptr);
    EXPECT_EQ(frame->GetStatusBar(), nullptr);
    // The panel is the frame's only child, and it fills the whole client area.
    ASSERT_EQ(frame->GetChildren().size(), 1u);
    EXPECT_EQ(frame->GetChildren().front(), panel);

    EXPECT_EQ(panel->GetName(), "panel");
    EXPECT_EQ(panel->GetWindowStyleFlag(), wxTAB_TRAVERSAL | wxBORDER_NONE);
    EXPECT_EQ(panel->GetBackgroundColour(), *wxWHITE);
    EXPECT_EQ(panel->GetClientSize(), frame->GetClientSize());

    const ControlRow rows[] = {
        {CLASSINFO(wxButton), 5999, "Connect", {15, 60}, {95, 28}, 0, "button"},
        {CLASSINFO(wxButton), 6000, "Settings", {118, 60}, {95, 28}, 0, "button"},
        {CLASSINFO(wxButton), 6001, "Close", {220, 60}, {95, 28}, 0, "button"},
        {CLASSINFO(wxStaticBox), -1, "", {6, 0}, {320, 56}, 0, "groupBox"},
        {CLASSINFO(wxStaticBitmap), -1, nullptr, {11, 13}, {95, 37}, 0, "staticBitmap"},
        {CLASSINFO(wxStaticBitmap), -1, nullptr, {304, 22}, {16, 16}, 0, "staticBitmap"},
        {CLASSINFO(wxStaticText),
         -1,
         "",
         {295, 35},
         {30, 20},
         wxALIGN_CENTRE_HORIZONTAL | wxALIGN_CENTRE_VERTICAL | wxST_NO_AUTORESIZE,
         "staticText"},
        {CLASSINFO(wxStaticText),
         -1,
         "",
         {115, 23},
         {190, 18},
         wxALIGN_BOTTOM | wxST_NO_AUTORESIZE,
         "staticText"},
    };
    const wxWindowList& children = panel->GetChildren();
    // Checking the count first keeps rows[i++] inside the array for every child.
    ASSERT_EQ(children.size(), std::size(rows));
    std::size_t i = 0;
    for (wxWindow* child : children) {
        const ControlRow& row = rows[i++];
        SCOPED_TRACE(testing::Message() << "control " << i);
        EXPECT_TRUE(child->IsKindOf(row.kind));
        if (row.id == -1) {
            EXPECT_LT(child->GetId(), 0);  // an id of its own, not a fixed one
        } else {
            EXPECT_EQ(child->GetId(), row.id);
        }
        if (row.label) {
            EXPECT_EQ(child->GetLabel(), row.label);
        }
        EXPECT_EQ(child->GetPosition(), row.position);
        EXPECT_EQ(child->GetSize(), row.size);
        // Border bits are left out on both sides, so only the alignment and auto-resize bits of
        // each row must match.
        EXPECT_EQ(child->GetWindowStyleFlag() & ~wxBORDER_MASK, row.style & ~wxBORDER_MASK);
        EXPECT_EQ(child->GetName(), row.name);
    }
    // Ties the named member to the constant the click handlers listen for.
    EXPECT_EQ(panel->connectButton->GetId(), ID_CONNECT);
    EXPECT_TRUE(panel->logoBitmap->GetBitmap().IsSameAs(panel->logo));

    // Only the size and the use of this font are checked.
    ASSERT_TRUE(panel->technologyFont);
    EXPECT_EQ(panel->technologyFont->GetPointSize(), 5);
    // GTK resolves the default family to a real one, so only the size and
    // the use of this font can be checked.
    EXPECT_EQ(panel->technologyText->GetFont(), *panel->technologyFont);
}

// Connect and Settings wait for the device to report; Close works from the start, and the signal
// image shows level 0.
TEST_F(MainWindowTest, BeforeAnyNotification) {
    EXPECT_EQ(Status(), "");
    EXPECT_EQ(panel->technologyText->GetLabel(), "");
    EXPECT_TRUE(ShowsSignalImage(0));
    EXPECT_FALSE(panel->connectButton->IsEnabled());
    EXPECT_FALSE(panel->settingsButton->IsEnabled());
    EXPECT_EQ(panel->connectButton->GetLabel(), "Connect");
    EXPECT_TRUE(panel->closeButton->IsEnabled());
}

// The first registration argument picks the wording: 1 gives "Registered to", 5 gives "Roaming
// with", and 4 falls back to the device state's text, disables Connect and clears the technology.
// The third argument gives the technology: 1 shows GPRS and 2 shows 3G.
TEST_F(MainWindowTest, EachNotificationRefreshesItsWidgets) {
    SetDeviceState(1);
    EXPECT_EQ(Status(), "Initializing...");
    EXPECT_FALSE(panel->settingsButton->IsEnabled());

    SetDeviceState(2);
    EXPECT_EQ(Status(), "Initialized");
    EXPECT_TRUE(panel->settingsButton->IsEnabled());
    EXPECT_FALSE(panel->connectButton->IsEnabled());

    SetRegistration(1, "Testnet", 1);
    EXPECT_EQ(Status(), "Registered to Testnet");
    EXPECT_TRUE(panel->connectButton->IsEnabled());
    EXPECT_EQ(panel->technologyText->GetLabel(), "GPRS");

    SetRegistration(5, "Abroad", 2);
    EXPECT_EQ(Status(), "Roaming with Abroad");
    EXPECT_EQ(panel->technologyText->GetLabel(), "3G");

    SetRegistration(4, "", 0);
    EXPECT_EQ(Status(), "Initialized");
    EXPECT_FALSE(panel->connectButton->IsEnabled());
    EXPECT_EQ(panel->technologyText->GetLabel(), "");
}

// GetLabelText drops mnemonic markers, so the ampersand survives only if the window escaped it
// when setting the label.
TEST_F(MainWindowTest, OperatorNameWithAmpersandIsShownAsIs) {
    SetDeviceState(2);
    SetRegistration(1, "A&B Mobile", 1);
    EXPECT_EQ(panel->statusText->GetLabelText(), "Registered to A&B Mobile");
}

// Only registration and connection notifications decide the Connect button; a device state alone
// changes the status and the Settings button.
TEST_F(MainWindowTest, DeviceStateAloneDoesNotReevaluateConnect) {
    MakeReady();
    ASSERT_TRUE(panel->connectButton->IsEnabled());
    SetDeviceState(1);
    EXPECT_EQ(Status(), "Initializing...");
    EXPECT_FALSE(panel->settingsButton->IsEnabled());
    EXPECT_TRUE(panel->connectButton->IsEnabled());
}

// In states 1 to 3 the button reads Disconnect, but it is disabled only in state 3; state 0
// restores the registration status and the label Connect.
TEST_F(MainWindowTest, ConnectionStatesRelabelTheButton) {
    MakeReady();
    SetConnectionState(1);
    EXPECT_EQ(Status(), "Connecting...");
    EXPECT_TRUE(panel->connectButton->IsEnabled());
    EXPECT_EQ(panel->connectButton->GetLabel(), "Disconnect");

    SetConnectionState(2);
    // The operator name is the one MakeReady registered with.
    EXPECT_EQ(Status(), "Connected to Testnet");

    SetConnectionState(3);
    EXPECT_EQ(Status(), "Disconnecting...");
    EXPECT_FALSE(panel->connectButton->IsEnabled());
    EXPECT_EQ(panel->connectButton->GetLabel(), "Disconnect");

    SetConnectionState(0);
    EXPECT_EQ(Status(), "Registered to Testnet");
    EXPECT_EQ(panel->connectButton->GetLabel(), "Connect");
}

// The pairs 6/7 and 30/31 sit at the edges of the lowest and highest levels, while 99, the largest
// number, shows no bars at all.
TEST_F(MainWindowTest, SignalImageFollowsTheQuality) {
    const struct {
        int quality, level;
    } cases[] = {{99, 0}, {31, 5}, {30, 4}, {7, 1}, {6, 0}, {18, 2}};
    for (const auto& c : cases) {
        SetSignalQuality(c.quality);
        EXPECT_TRUE(ShowsSignalImage(c.level)) << c.quality;
    }
}

// MakeReady reads the APN that the fake library holds for the card, and Connect receives it as
// text with both other arguments null; a success shows no box.
TEST_F(MainWindowTest, ConnectUsesTheApnReadFromTheCard) {
    library.storedApn = "internet.example";
    MakeReady();
    EXPECT_EQ(frame->Apn(), "internet.example");
    EXPECT_CALL(library, Connect(StrEq("internet.example"), IsNull(), IsNull()))
        .WillOnce(Return(KtSuccess));
    Click(ID_CONNECT);
    EXPECT_TRUE(boxes.empty());
}

// A connection the host's setup refuses says what to do about it, above
// the code.
TEST_F(MainWindowTest, HelperFaultsShowTheirSentence) {
    // FailureSentence is routed to the real HelperFaultSentence with this path, so each box holds
    // that function's sentence between "Connection failed!" and the error code.
    const std::string helper = "/usr/libexec/wayfarerlink-netcfg";
    ON_CALL(library, FailureSentence(_)).WillByDefault(testing::Invoke([&](KtResult code) {
        return GSM::HelperFaultSentence(code, helper);
    }));
    MakeReady();
    struct Row {
        KtResult code;
        const char* text;
    };
    const Row rows[] = {
        {KtErrorHelperMissing,
         "Connection failed!\nThe network helper /usr/libexec/wayfarerlink-netcfg is missing: "
         "reinstall the package\n(Error=0x84000028)"},
        {KtErrorHelperNotPermitted,
         "Connection failed!\nYou are not in the group netdev: ask an administrator to add you "
         "(adduser $USER netdev) and log in again\n(Error=0x84000029)"},
        {KtErrorHelperNoCapability,
         "Connection failed!\nThe network helper lacks its capability: reinstall the package or "
         "run setcap cap_net_admin+ep /usr/libexec/wayfarerlink-netcfg\n(Error=0x8400002a)"},
    };
    // The boxes are cleared and a single Connect result is expected for each row, so each click is
    // checked on its own.
    for (const Row& row : rows) {
        boxes.clear();
        EXPECT_CALL(library, Connect(_, _, _)).WillOnce(Return(row.code));
        Click(ID_CONNECT);
        ASSERT_EQ(boxes.size(), 1u) << std::hex << row.code;
        EXPECT_EQ(boxes[0].text, row.text);
        EXPECT_EQ(boxes[0].style, 0x204);
    }
}

// With the APN query timing out the APN is never read, so Connect gets empty text; its failure is
// shown as a box with the frame as parent.
TEST_F(MainWindowTest, ConnectBeforeTheApnWasReadSendsEmptyText) {
    ON_CALL(library, GetPdpContext(_, _, _)).WillByDefault(Return(KtErrorAnswerTimeout));
    MakeReady();
    boxes.clear();
    EXPECT_CALL(library, Connect(StrEq(""), IsNull(), IsNull())).WillOnce(Return(KtErrorAtError));
    Click(ID_CONNECT);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Connection failed!\n(Error=0x84000003)");
    EXPECT_EQ(boxes[0].caption, "Wayfarerlink Connect");
    EXPECT_EQ(boxes[0].style, 0x204);
    EXPECT_EQ(boxes[0].parent, frame);
}

// In states 1 and 2 the button disconnects instead of connecting; the expectations are verified
// and cleared after each state, so each state must meet them itself.
TEST_F(MainWindowTest, ButtonDisconnectsWhileConnectingOrConnected) {
    MakeReady();
    for (int state : {1, 2}) {
        SetConnectionState(state);
        EXPECT_CALL(library, Disconnect()).WillOnce(Return(KtErrorNotConnected));
        EXPECT_CALL(library, Connect(_, _, _)).Times(0);
        Click(ID_CONNECT);
        testing::Mock::VerifyAndClearExpectations(&library);
    }
    EXPECT_TRUE(boxes.empty());  // disconnect results are never reported
}

TEST_F(MainWindowTest, ApnQueryFailureIsReportedAndKeepsTheApn) {
    // Only a query for context 1 with 255 as the third argument fails.
    ON_CALL(library, GetPdpContext(1, _, 255)).WillByDefault(Return(KtCmeError(3)));
    SetDeviceState(2);
    // At least one box: when the card is initialised the PIN is checked as well, and the APN
    // failure must be the first box.
    ASSERT_GE(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Failure during querying the current APN!\n(Error=0x84010003)");
    EXPECT_EQ(boxes[0].style, 0x204);
    EXPECT_EQ(frame->Apn(), "");
}

// Without an initialised card the posted query events reach neither library call.
TEST_F(MainWindowTest, ApnAndPinAreNotQueriedBeforeTheCardIsReady) {
    EXPECT_CALL(library, GetPdpContext(_, _, _)).Times(0);
    EXPECT_CALL(library, GetPinState(_)).Times(0);
    Post(EVT_QUERY_APN);
    Post(EVT_CHECK_PIN);
}

// PIN states 0, 1 and 4 pass quietly, 2 opens the PIN dialog, and 3 reports a blocked card. CME
// error 10 and a missing SIM both report that there is no SIM card, while any other failure
// reports the error code.
TEST_F(MainWindowTest, PinCheckOutcomes) {
    SetDeviceState(2);
    const struct {
        KtResult result;
        int pinState;
        const char* box;
        long style;
        bool dialog;
    } cases[] = {
        {KtSuccess, 1, nullptr, 0, false},
        {KtSuccess, 0, nullptr, 0, false},
        {KtSuccess, 4, nullptr, 0, false},
        {KtSuccess, 2, nullptr, 0, true},
        {KtSuccess, 3,
         "Your SIM card is blocked!\nPlease use your PUK code to unlock it in your mobile phone.",
         0x104, false},
        {KtCmeError(10), 0, "\nThere is no SIM card inserted.", 0x104, false},
        {KtErrorNoSim, 0, "\nThere is no SIM card inserted.", 0x104, false},
        {KtCmeError(13), 0, "Failure during checking the PIN state!\n(Error=0x8401000d)", 0x204,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.result << "/" << c.pinState);
        boxes.clear();
        library.pinState = c.pinState;
        // The lambda holds c by reference, which stays valid because c names an element of the
        // array. Each new ON_CALL takes precedence over the one from the previous case.
        ON_CALL(library, GetPinState(_)).WillByDefault([&](int* out) {
            *out = c.pinState;
            return c.result;
        });
        Post(EVT_CHECK_PIN);
        if (c.box) {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].text, c.box);
            EXPECT_EQ(boxes[0].style, c.style);
            EXPECT_EQ(boxes[0].parent, frame);
        } else {
            EXPECT_TRUE(boxes.empty());
        }
        EXPECT_EQ(frame->PinDialog() != nullptr, c.dialog);
        // The dialog is closed by force and the queue pumped, so the next case starts without one.
        if (frame->PinDialog()) {
            EXPECT_TRUE(frame->PinDialog()->IsShown());
            EXPECT_FALSE(frame->PinDialog()->IsModal());
            EXPECT_EQ(frame->PinDialog()->GetParent(), frame);
            frame->PinDialog()->Close(true);
            Pump();
        }
    }
}

TEST_F(MainWindowTest, LaterConnectionFailureIsReported) {
    // The library's error callback is called directly, as the library would call it, and the box
    // is checked after Pump.
    AppDeviceModel::OnLibraryError(1, KtErrorConnectionLost, 0);
    Pump();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Connection failed!\n(Error=0x84000012)");
    EXPECT_EQ(boxes[0].style, 0x204);
}

TEST_F(MainWindowTest, DesktopNotificationsForAConnectionTheNetworkEndedAndAPinNeeded) {
    AppDeviceModel::OnLibraryError(1, KtErrorConnectionLost, 0);
    Pump();
    // An answer timeout adds no notification; only the lost connection does.
    AppDeviceModel::OnLibraryError(1, KtErrorAnswerTimeout, 0);
    Pump();
    ASSERT_EQ(notificationsShown.size(), 1u);
    EXPECT_EQ(notificationsShown[0].summary, "Connection lost");
    EXPECT_EQ(notificationsShown[0].body, "The network ended the data connection.");
    library.pinState = 2;
    // With PIN state 2 the check after initialisation raises the second notification.
    SetDeviceState(2);  // initialised: the PIN is checked
    ASSERT_EQ(notificationsShown.size(), 2u);
    EXPECT_EQ(notificationsShown[1].summary, "PIN needed");
}

TEST_F(MainWindowTest, AStoredMessageIsNotifiedAndItsClickOpensTheMessages) {
    // Zeroed first, so the fields not set here are zero.
    SmsRecord stored = {};
    stored.stored = 1;
    stored.index = 4;
    std::strcpy(stored.number, "+4917100001");
    std::strcpy(stored.text, "Your data pack is used up");
    library.messages = {stored};
    Post(EVT_MESSAGES_CHANGED, 4);
    ASSERT_EQ(notificationsShown.size(), 1u);
    EXPECT_EQ(notificationsShown[0].summary, "New message from +4917100001");
    EXPECT_EQ(notificationsShown[0].body, "Your data pack is used up");
    // The notification alone opens nothing; the click on it opens the messages window with the
    // stored message.
    EXPECT_EQ(frame->MessagesWindow(), nullptr);
    ASSERT_TRUE(notificationsShown[0].onClick);
    notificationsShown[0].onClick();
    Pump();
    ASSERT_NE(frame->MessagesWindow(), nullptr);
    EXPECT_EQ(frame->MessagesWindow()->Messages().size(), 1u);
}

TEST_F(MainWindowTest, InitialisationFailureIsReportedThenShownInTheStatusLine) {
    EXPECT_CALL(library, InitDevice(1, 0)).WillOnce(Return(KtErrorAnswerTimeout));
    wxString statusWhileBoxShown;
    // The responder records the box as usual and also samples the status line while the box is up.
    SetMessageBoxResponder([&](const wxString& text, const wxString&, long style, wxWindow*) {
        boxes.push_back({text, "", style, nullptr});
        statusWhileBoxShown = Status();
        return static_cast<int>(wxOK);
    });
    SetDeviceState(1);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Device initialization failed!\n(Error=0x84000002)");
    EXPECT_EQ(boxes[0].style, 0x204);
    // The failure text replaces the status only after the box is answered.
    EXPECT_EQ(statusWhileBoxShown, "Initializing...");
    EXPECT_EQ(Status(), "Failed to initalize the card");
    SetRegistration(2, "", 0);  // the next status update replaces it
    EXPECT_EQ(Status(), "Initializing...");
}

TEST_F(MainWindowTest, SettingsButtonOpensOneDialogAtATime) {
    SetDeviceState(2);
    Click(ID_SETTINGS);
    DlgSettings* first = frame->SettingsDialog();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->IsShown());
    EXPECT_FALSE(first->IsModal());
    // A second click brings back the open dialog instead of making another one.
    Click(ID_SETTINGS);
    EXPECT_EQ(frame->SettingsDialog(), first);

    // Closing the dialog and pumping clears the frame's pointer, so the next click creates a new
    // dialog.
    first->Close(false);
    Pump();
    EXPECT_EQ(frame->SettingsDialog(), nullptr);
    Click(ID_SETTINGS);
    EXPECT_NE(frame->SettingsDialog(), nullptr);
}

// Disconnect is called even with nothing connected, and its result is ignored, so the window
// closes and the application forgets its frame.
TEST_F(MainWindowTest, ClosingWhileDisconnectedAsksNothingButStillDisconnects) {
    EXPECT_CALL(library, Disconnect()).WillOnce(Return(KtErrorNotConnected));
    Click(ID_CLOSE);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(app->Frame(), nullptr);
}

TEST_F(MainWindowTest, ClosingAnActiveConnectionAsks) {
    MakeReady();
    SetConnectionState(1);
    // Answering No keeps the window and the connection alone.
    answers = {wxNO};
    EXPECT_CALL(library, Disconnect()).Times(0);
    Click(ID_CLOSE);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text,
              "The active data connection is going to be closed.\n\nDo you really want to "
              "proceed?");
    EXPECT_EQ(boxes[0].caption, "Wayfarerlink Connect");
    EXPECT_EQ(boxes[0].style, 0x10A);
    EXPECT_EQ(app->Frame(), frame);
    EXPECT_FALSE(frame->IsClosing());
    testing::Mock::VerifyAndClearExpectations(&library);

    answers = {wxYES};
    EXPECT_CALL(library, Disconnect()).WillOnce(Return(KtSuccess));
    // Answering Yes disconnects and then closes.
    frame->Close(false);
    Pump();
    EXPECT_EQ(app->Frame(), nullptr);
}

// A forced close skips the question but still disconnects.
TEST_F(MainWindowTest, ForcedCloseDoesNotAsk) {
    MakeReady();
    SetConnectionState(2);
    EXPECT_CALL(library, Disconnect());
    frame->Close(true);
    Pump();
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(app->Frame(), nullptr);
}

TEST_F(MainWindowTest, ClosingWindowReceivesNoMoreEvents) {
    AppEventRecorder recorder;
    // Close from inside a handler run, as a click would: the window is
    // marked before it is destroyed.
    frame->Close(false);
    wxCommandEvent late = MakeAppEvent(EVT_SIGNAL_QUALITY_CHANGED);
    // PostToFrame refuses once the window is marked as closing, and every event the recorder saw
    // afterwards must be a close event.
    EXPECT_FALSE(app->PostToFrame(late));
    Pump();
    for (const auto& seen : recorder.seen) EXPECT_EQ(seen.type, wxEVT_CLOSE_WINDOW);
}

TEST_F(MainWindowTest, LostDeviceClosesSettingsThenPinDialog) {
    SetDeviceState(2);
    library.pinState = 2;
    Post(EVT_CHECK_PIN);
    Click(ID_SETTINGS);
    DlgPin* pin = frame->PinDialog();
    DlgSettings* settings = frame->SettingsDialog();
    ASSERT_NE(pin, nullptr);
    ASSERT_NE(settings, nullptr);

    AppEventRecorder recorder;
    // Losing the device closes the settings dialog first and the PIN dialog second, clears both
    // pointers and reports no box.
    SetDeviceState(0);
    std::vector<wxObject*> closed;
    for (const auto& seen : recorder.seen) {
        if (seen.type == wxEVT_CLOSE_WINDOW) closed.push_back(seen.object);
    }
    EXPECT_THAT(closed, ElementsAre(settings, pin));
    EXPECT_EQ(frame->PinDialog(), nullptr);
    EXPECT_EQ(frame->SettingsDialog(), nullptr);
    EXPECT_EQ(Status(), "Device not found");
    EXPECT_TRUE(boxes.empty());
}

// While registered but not connected, standby leaves the library alone; once connected, it
// disconnects without any box.
TEST_F(MainWindowTest, StandbyEndsOnlyAnActiveConnection) {
    MakeReady();
    EXPECT_CALL(library, Disconnect()).Times(0);
    Post(EVT_STANDBY);
    testing::Mock::VerifyAndClearExpectations(&library);

    SetConnectionState(2);
    EXPECT_CALL(library, Disconnect()).WillOnce(Return(KtSuccess));
    Post(EVT_STANDBY);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(MainWindowTest, PostingNeedsAMainWindow) {
    // With no frame attached PostToFrame refuses, and attaching the frame again restores posting.
    app->AttachFrame(nullptr);
    wxCommandEvent event = MakeAppEvent(EVT_STANDBY);
    EXPECT_FALSE(app->PostToFrame(event));
    app->AttachFrame(frame);
    EXPECT_TRUE(app->PostToFrame(event));
}

}  // namespace
