// SPDX-License-Identifier: GPL-2.0-or-later
// The settings dialog: layout, the network list's rows, button rules while
// connected, the busy state and each library call's boxes.
#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "app/dlg_settings.h"
#include "app/frame_main.h"
#include "app/message_box.h"
#include "app/panel_main.h"
#include "app/sarvo_app.h"
#include "tests/app/app_test_support.h"
#include "tests/app/layout_checks.h"

namespace {

using testing::_;
using testing::Invoke;
using testing::IsEmpty;
using testing::Return;
using testing::StrEq;

// Each test starts with the main window open and ready and the settings dialog opened through its
// button, with the library's stored APN set to internet.example.
class SettingsDialogTest : public AppTest {
  protected:
    void SetUp() override {
        AppTest::SetUp();
        if (IsSkipped()) return;
        // Set before the window opens, so the APN the window starts with, and the dialog shows, is
        // this value.
        library.storedApn = "internet.example";
        OpenMainWindow();
        MakeReady();
        OpenDialog();
    }

    // The click goes through the settings button's own handler as a user's would; after Pump the
    // frame hands back the dialog it opened, and a null there fails the test.
    void OpenDialog() {
        wxCommandEvent click(wxEVT_BUTTON, ID_SETTINGS);
        frame->Panel()->settingsButton->GetEventHandler()->ProcessEvent(click);
        Pump();
        dialog = frame->SettingsDialog();
        ASSERT_NE(dialog, nullptr);
    }

    // Setting the event object lets a handler that looks at the sender see the button; Pump then
    // runs what the handler queued before the test checks.
    void Press(int id) {
        wxWindow* button = dialog->FindWindow(id);
        ASSERT_NE(button, nullptr);
        wxCommandEvent click(wxEVT_BUTTON, id);
        click.SetEventObject(button);
        button->GetEventHandler()->ProcessEvent(click);
        Pump();
    }

    // The mask limits the change to the selected bit; Pump delivers the list's selection events so
    // the dialog can update Select.
    void SelectRow(long row, bool selected = true) {
        dialog->networkList->SetItemState(row, selected ? wxLIST_STATE_SELECTED : 0,
                                          wxLIST_STATE_SELECTED);
        Pump();
    }

    wxString Cell(long row, int column) const {
        return dialog->networkList->GetItemText(row, column);
    }

    // Sets what the library's scan returns, then presses Query, so the list is refilled from that
    // answer.
    void ScanFinds(std::vector<NetworkEntry> networks) {
        library.networks = std::move(networks);
        Press(ID_QUERY);
    }

    DlgSettings* dialog = nullptr;
};

// The class must be found by name through wx's runtime type info, derive from
// wxPropertySheetDialog and match the open dialog.
TEST_F(SettingsDialogTest, RegisteredUnderItsClassName) {
    wxClassInfo* info = wxClassInfo::FindClass("DlgSettings");
    ASSERT_NE(info, nullptr);
    EXPECT_TRUE(info->IsKindOf(CLASSINFO(wxPropertySheetDialog)));
    EXPECT_TRUE(dialog->IsKindOf(info));
}

TEST_F(SettingsDialogTest, LayoutIsFixed) {
    EXPECT_EQ(dialog->GetTitle(), "Settings");
    EXPECT_EQ(dialog->GetName(), "dialog");
    EXPECT_EQ(dialog->GetParent(), frame);
    // The property sheet adds tab traversal and child clipping of its own.
    EXPECT_EQ(dialog->GetWindowStyleFlag() & ~(wxTAB_TRAVERSAL | wxCLIP_CHILDREN),
              wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX);
    EXPECT_TRUE(dialog->HasExtraStyle(wxWS_EX_CONTEXTHELP));

    // The only button outside the pages is Close, carrying wxID_CANCEL; there is no OK button.
    wxWindow* close = dialog->FindWindow(wxID_CANCEL);
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->GetLabel(), "Close");
    EXPECT_EQ(dialog->FindWindow(wxID_OK), nullptr);

    wxBookCtrlBase* book = dialog->GetBookCtrl();
    ASSERT_EQ(book->GetPageCount(), 2u);
    EXPECT_EQ(book->GetPageText(0), "Connection");
    EXPECT_EQ(book->GetPageText(1), "Cellular network");
    EXPECT_EQ(book->GetSelection(), 0);

    // Close and the pages inside the dialog, the controls inside their
    // page, none over another, no text clipped.
    EXPECT_THAT(LayoutProblems(dialog), IsEmpty());
    // One expected child: id -1 stands for any negative, wx-assigned id, and a null label skips
    // the label check.
    struct Row {
        int id;
        const char* label;
        const char* name;
    };
    // Children are compared in creation order, so adding or moving a control changes these lists;
    // each page must also pass the layout check on its own.
    const auto checkPage = [](wxWindow* page, const std::vector<Row>& rows) {
        EXPECT_EQ(page->GetName(), "panel");
        EXPECT_EQ(page->GetWindowStyleFlag() & (wxTAB_TRAVERSAL | wxBORDER_MASK),
                  wxTAB_TRAVERSAL | wxBORDER_NONE);
        const wxWindowList& children = page->GetChildren();
        ASSERT_EQ(children.size(), rows.size());
        std::size_t i = 0;
        for (wxWindow* child : children) {
            const Row& row = rows[i++];
            SCOPED_TRACE(row.name);
            if (row.id > 0) {
                EXPECT_EQ(child->GetId(), row.id);
            } else {
                EXPECT_LT(child->GetId(), 0);
            }
            if (row.label) {
                EXPECT_EQ(child->GetLabel(), row.label);
            }
            EXPECT_EQ(child->GetName(), row.name);
        }
        EXPECT_THAT(LayoutProblems(page), IsEmpty());
    };
    // The Connection page: APN text with Save and Suggest, user name and password, a static text
    // with an empty label, then three check boxes with ids 6007 to 6009.
    checkPage(book->GetPage(0), {{-1, "APN", "staticText"},
                                 {-1, nullptr, "text"},
                                 {5999, "Save", "button"},
                                 {6004, "Suggest", "button"},
                                 {-1, "User name", "staticText"},
                                 {6005, nullptr, "text"},
                                 {-1, "Password", "staticText"},
                                 {6006, nullptr, "text"},
                                 {-1, "", "staticText"},
                                 {6007, "Reconnect automatically", "check"},
                                 {6008, "Connect when the card is ready", "check"},
                                 {6009, "Allow data while roaming", "check"}});
    checkPage(book->GetPage(1), {{6003, nullptr, "listCtrl"},
                                 {6000, "Query", "button"},
                                 {6001, "Select", "button"},
                                 {6002, "Automatic", "button"}});

    EXPECT_EQ(dialog->apnText->GetValue(), "internet.example");
    wxListCtrl* list = dialog->networkList;
    // Masking with the wanted flags and comparing against them checks each is present while
    // allowing others.
    EXPECT_EQ(list->GetWindowStyleFlag() &
                  (wxLC_REPORT | wxLC_SINGLE_SEL | wxLC_HRULES | wxLC_VRULES | wxBORDER_SUNKEN),
              wxLC_REPORT | wxLC_SINGLE_SEL | wxLC_HRULES | wxLC_VRULES | wxBORDER_SUNKEN);
    ASSERT_EQ(list->GetColumnCount(), 3);
    const struct {
        const char* text;
        int width;
    } columns[] = {{"Operator", 105}, {"Type", 45}, {"Status", 80}};
    for (int c = 0; c < 3; ++c) {
        wxListItem column;
        column.SetMask(wxLIST_MASK_TEXT | wxLIST_MASK_WIDTH | wxLIST_MASK_FORMAT);
        ASSERT_TRUE(list->GetColumn(c, column));
        EXPECT_EQ(column.GetText(), columns[c].text);
        EXPECT_EQ(column.GetWidth(), columns[c].width);
        EXPECT_EQ(column.GetAlign(), wxLIST_FORMAT_LEFT);
    }
    // With no row chosen, Select starts disabled while Query and Automatic are enabled.
    EXPECT_TRUE(dialog->queryButton->IsEnabled());
    EXPECT_TRUE(dialog->automaticButton->IsEnabled());
    EXPECT_FALSE(dialog->selectButton->IsEnabled());
}

TEST_F(SettingsDialogTest, ScanFillsTheListWithPackedRowData) {
    EXPECT_CALL(library, ScanNetworks(_));
    // Judging by the cells, the third value is the status and the fourth the technology: status 2,
    // 1, 3 show as Current, Available, Forbidden, 9 as empty and 0 as a dash; technology 2 shows
    // 3G and 1 shows 2G.
    ScanFinds({{"Home 3G", 26201, 2, 2},
               {"Home", 26201, 1, 1},
               {"Rival", 26202, 3, 1},
               {"Odd", 26203, 9, 2},
               {"Nowhere", 26204, 0, 1}});
    wxListCtrl* list = dialog->networkList;
    ASSERT_EQ(list->GetItemCount(), 5);
    const struct {
        const char* name;
        const char* type;
        const char* status;
        long data;
    } rows[] = {{"Home 3G", "3G", "Current", 26201 + 0x100000},
                {"Home", "2G", "Available", 26201},
                {"Rival", "2G", "Forbidden", 26202},
                {"Odd", "3G", "", 26203 + 0x100000},
                {"Nowhere", "2G", "-", 26204}};
    for (long r = 0; r < 5; ++r) {
        EXPECT_EQ(Cell(r, 0), rows[r].name);
        EXPECT_EQ(Cell(r, 1), rows[r].type);
        EXPECT_EQ(Cell(r, 2), rows[r].status);
        EXPECT_EQ(static_cast<long>(list->GetItemData(r)), rows[r].data);
    }
    EXPECT_TRUE(boxes.empty());
}

// Select is enabled exactly while a row is selected.
TEST_F(SettingsDialogTest, SelectFollowsTheRowSelection) {
    ScanFinds({{"Home 3G", 26201, 2, 2}, {"Home", 26201, 1, 1}});
    EXPECT_FALSE(dialog->selectButton->IsEnabled());
    SelectRow(1);
    EXPECT_TRUE(dialog->selectButton->IsEnabled());
    SelectRow(1, false);
    EXPECT_FALSE(dialog->selectButton->IsEnabled());
}

// Select unpacks the row data: row 0, a 3G row, gives SelectNetwork(1, 26201, 2) and row 1 gives
// technology 1; the first argument is 1 here, against 0 for automatic selection.
TEST_F(SettingsDialogTest, SelectingARowRegistersManuallyWithItsTechnology) {
    ScanFinds({{"Home 3G", 26201, 2, 2}, {"Home", 26201, 1, 1}});
    EXPECT_CALL(library, SelectNetwork(1, 26201, 2)).WillOnce(Return(KtSuccess));
    SelectRow(0);
    Press(ID_SELECT);
    // The success box is a plain OK box whose parent is the dialog.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Network has been selected.");
    EXPECT_EQ(boxes[0].caption, "Success");
    EXPECT_EQ(boxes[0].style, wxOK);
    EXPECT_EQ(boxes[0].parent, dialog);

    // A CME error from the library becomes an error box with the code in hex: 30 appears as
    // 0x8401001e.
    EXPECT_CALL(library, SelectNetwork(1, 26201, 1)).WillOnce(Return(KtCmeError(30)));
    SelectRow(1);
    Press(ID_SELECT);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].text,
              "Failure during choosing manual network selection!\n(Error=0x8401001e)");
    EXPECT_EQ(boxes[1].caption, "Error");
    EXPECT_EQ(boxes[1].style, 0x204);
}

// Select with nothing chosen calls nothing, shows nothing and leaves the dialog enabled.
TEST_F(SettingsDialogTest, SelectWithoutARowDoesNothing) {
    EXPECT_CALL(library, SelectNetwork(_, _, _)).Times(0);
    Press(ID_SELECT);
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(dialog->IsEnabled());
}

// An empty scan clears the old rows, and with them the selection that had enabled Select.
TEST_F(SettingsDialogTest, EmptyScanEmptiesTheList) {
    ScanFinds({{"Home", 26201, 1, 1}});
    SelectRow(0);
    ScanFinds({});
    EXPECT_EQ(dialog->networkList->GetItemCount(), 0);
    EXPECT_FALSE(dialog->selectButton->IsEnabled());
}

TEST_F(SettingsDialogTest, FailedScanKeepsThePreviousRows) {
    ScanFinds({{"Home", 26201, 1, 1}});
    // ON_CALL replaces the scan's default answer with a timeout; the row from the first scan stays
    // and one error box reports the code.
    ON_CALL(library, ScanNetworks(_)).WillByDefault(Return(KtErrorAnswerTimeout));
    Press(ID_QUERY);
    EXPECT_EQ(dialog->networkList->GetItemCount(), 1);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Failure during querying the list of networks!\n(Error=0x84000002)");
    EXPECT_EQ(boxes[0].caption, "Error");
}

TEST_F(SettingsDialogTest, AutomaticSelection) {
    // Automatic selection is SelectNetwork(0, 0, 0); one success then one failure give one box
    // each, in that order.
    EXPECT_CALL(library, SelectNetwork(0, 0, 0))
        .WillOnce(Return(KtSuccess))
        .WillOnce(Return(KtErrorBusyTimeout));
    Press(ID_AUTOMATIC);
    Press(ID_AUTOMATIC);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, "Network selection mode is automatic now.");
    EXPECT_EQ(boxes[0].caption, "Success");
    EXPECT_EQ(boxes[1].text,
              "Failure during choosing automatic network selection!\n(Error=0x8400001c)");
}

// The library call and the box after it both run while the dialog and all three network buttons
// are disabled; afterwards the dialog and Query are enabled again.
TEST_F(SettingsDialogTest, DialogIsDisabledWhileTheCardWorks) {
    bool enabledDuringCall = true, buttonsEnabledDuringCall = true;
    bool enabledDuringBox = true;
    EXPECT_CALL(library, ScanNetworks(_)).WillOnce(Invoke([&](std::vector<NetworkEntry>*) {
        enabledDuringCall = dialog->IsEnabled();
        buttonsEnabledDuringCall = dialog->queryButton->IsEnabled() ||
                                   dialog->selectButton->IsEnabled() ||
                                   dialog->automaticButton->IsEnabled();
        return KtErrorAnswerTimeout;
    }));
    SetMessageBoxResponder([&](const wxString&, const wxString&, long, wxWindow*) {
        enabledDuringBox = dialog->IsEnabled();
        return static_cast<int>(wxOK);
    });
    Press(ID_QUERY);
    EXPECT_FALSE(enabledDuringCall);
    EXPECT_FALSE(buttonsEnabledDuringCall);
    EXPECT_FALSE(enabledDuringBox);
    EXPECT_TRUE(dialog->IsEnabled());
    EXPECT_TRUE(dialog->queryButton->IsEnabled());
}

// A connection change updates an open dialog at once: while connected the network buttons are off
// but Save and the APN field stay on; back at 0 all three return, Select too since row 0 is still
// selected.
TEST_F(SettingsDialogTest, NetworkButtonsFollowTheConnectionAtOnce) {
    ScanFinds({{"Home", 26201, 1, 1}});
    SelectRow(0);
    SetConnectionState(1);
    EXPECT_TRUE(dialog->connected);
    EXPECT_FALSE(dialog->queryButton->IsEnabled());
    EXPECT_FALSE(dialog->selectButton->IsEnabled());
    EXPECT_FALSE(dialog->automaticButton->IsEnabled());
    EXPECT_TRUE(dialog->FindWindow(ID_SAVE)->IsEnabled());
    EXPECT_TRUE(dialog->apnText->IsEnabled());

    SetConnectionState(0);
    EXPECT_TRUE(dialog->queryButton->IsEnabled());
    EXPECT_TRUE(dialog->selectButton->IsEnabled());
    EXPECT_TRUE(dialog->automaticButton->IsEnabled());
}

// A dialog opened while the state is 2 starts with Query and Automatic disabled, without waiting
// for a state change.
TEST_F(SettingsDialogTest, DialogOpenedWhileConnectedStartsDisabled) {
    dialog->Close(false);
    Pump();
    SetConnectionState(2);
    OpenDialog();
    EXPECT_FALSE(dialog->queryButton->IsEnabled());
    EXPECT_FALSE(dialog->automaticButton->IsEnabled());
}

// Save passes 1 and the text to SetPdpContext, and the main window takes the new APN only once the
// library accepts it.
TEST_F(SettingsDialogTest, SavedApnIsUsedForConnecting) {
    dialog->apnText->ChangeValue("web.example");
    EXPECT_CALL(library, SetPdpContext(1, StrEq("web.example"))).WillOnce(Return(KtSuccess));
    Press(ID_SAVE);
    EXPECT_EQ(frame->Apn(), "web.example");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "APN has been stored successfully.");
    EXPECT_EQ(boxes[0].caption, "Success");
    EXPECT_EQ(boxes[0].style, wxOK);
}

// A CME error 4 leaves the main window on the stored APN and shows the error box.
TEST_F(SettingsDialogTest, RefusedApnKeepsTheOldOne) {
    dialog->apnText->ChangeValue("web.example");
    EXPECT_CALL(library, SetPdpContext(1, StrEq("web.example"))).WillOnce(Return(KtCmeError(4)));
    Press(ID_SAVE);
    EXPECT_EQ(frame->Apn(), "internet.example");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Failure during storing the APN!\n(Error=0x84010004)");
    EXPECT_EQ(boxes[0].caption, "Error");
    EXPECT_EQ(boxes[0].style, 0x204);
}

// Text outside the APN character set is refused with the reason before the
// library is asked; the main window keeps its APN.
TEST_F(SettingsDialogTest, ApnOutsideItsCharacterSetIsRefusedWithTheReason) {
    // Each text here, two built from bytes above the ASCII range, one with a tab and one with a
    // double quote, is refused in the dialog without any SetPdpContext call.
    EXPECT_CALL(library, SetPdpContext(testing::_, testing::_)).Times(0);
    for (const wxString& text :
         {wxString::FromUTF8("caf\xc3\xa9"), wxString("web\texample"), wxString("a\"b"),
          wxString::FromUTF8("\xe4\xb8\xad\xe6\x96\x87")}) {
        // Cleared each round so the check counts only this text's box.
        boxes.clear();
        dialog->apnText->ChangeValue(text);
        Press(ID_SAVE);
        EXPECT_EQ(frame->Apn(), "internet.example");
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, kApnCharactersText);
        EXPECT_EQ(boxes[0].caption, "Error");
    }
    // Letters, digits, dots and a hyphen together pass the character check.
    EXPECT_TRUE(IsApnText("web.provider-1.example"));
}

// An empty APN is stored like any other and then passed as such to Connect, with null user name
// and password.
TEST_F(SettingsDialogTest, EmptyApnIsStoredAndUsed) {
    dialog->apnText->ChangeValue("");
    EXPECT_CALL(library, SetPdpContext(1, StrEq(""))).WillOnce(Return(KtSuccess));
    Press(ID_SAVE);
    EXPECT_CALL(library, Connect(StrEq(""), nullptr, nullptr)).WillOnce(Return(KtSuccess));
    wxCommandEvent click(wxEVT_BUTTON, ID_CONNECT);
    frame->Panel()->connectButton->GetEventHandler()->ProcessEvent(click);
}

// Both the Close button and the title bar's close box leave the main window with no dialog, so the
// next click opens a new one, which shows the APN saved in the one before.
TEST_F(SettingsDialogTest, EveryWayOutLetsTheMainWindowOpenAFreshDialog) {
    Press(wxID_CANCEL);
    EXPECT_EQ(frame->SettingsDialog(), nullptr);
    OpenDialog();
    dialog->apnText->ChangeValue("web.example");
    EXPECT_CALL(library, SetPdpContext(1, _)).WillOnce(Return(KtSuccess));
    Press(ID_SAVE);
    dialog->Close(false);  // the title bar's close box
    Pump();
    EXPECT_EQ(frame->SettingsDialog(), nullptr);
    OpenDialog();
    EXPECT_EQ(dialog->apnText->GetValue(), "web.example");
}

}  // namespace
