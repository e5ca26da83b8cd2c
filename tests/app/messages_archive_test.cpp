// SPDX-License-Identifier: GPL-2.0-or-later
// The messages window's archive against the fake library and a real
// database in the case's own data folder: what leaves the card stays in
// "All kept messages", the search field finds by text and number, "Move off
// the card" empties the card into it, a message delivered while the window
// is closed is kept, and a file that is not a database is named and left.
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/listctrl.h>
#include <wx/textctrl.h>

#include <cstdio>
#include <cstring>

#include "app/app_events.h"
#include "app/frame_main.h"
#include "app/frame_messages.h"
#include "app/sarvo_app.h"
#include "store/database.h"
#include "tests/app/app_test_support.h"

namespace {

SmsRecord Stored(int index, const char* number, std::int32_t time, const char* text) {
    SmsRecord r;
    std::memset(&r, 0, sizeof r);
    r.stored = 1;
    r.index = index;
    r.kind = SmsKindDeliver;
    r.timestamp = time;
    std::strncpy(r.number, number, sizeof r.number - 1);
    std::strncpy(r.text, text, sizeof r.text - 1);
    return r;
}

class MessagesArchiveTest : public AppTest {
  protected:
    void SetUp() override {
        AppTest::SetUp();
        if (IsSkipped()) return;
        library.messages = {Stored(0, "+4917100001", 1000, "Oldest"),
                            Stored(1, "+4930555", 3000, "Newest"),
                            Stored(2, "+4917100003", 2000, "Middle")};
    }

    void Open() {
        OpenMainWindow();
        frame->OpenMessages();
        Pump();
        window = frame->MessagesWindow();
        ASSERT_NE(window, nullptr);
    }

    void ShowArchive() {
        window->archiveBox->SetValue(true);
        wxCommandEvent toggled(wxEVT_CHECKBOX, window->archiveBox->GetId());
        toggled.SetEventObject(window->archiveBox);
        window->archiveBox->GetEventHandler()->ProcessEvent(toggled);
        Pump();
    }

    // Each row's text and whether it is marked as on the card.
    std::vector<std::string> Rows() const {
        std::vector<std::string> rows;
        for (long i = 0; i < window->list->GetItemCount(); ++i) {
            rows.push_back(window->list->GetItemText(i, 2).ToStdString() +
                           (window->list->GetItemText(i, 3).empty() ? "" : " [card]"));
        }
        return rows;
    }

    FrameMessages* window = nullptr;
};

}  // namespace

TEST_F(MessagesArchiveTest, WhatLeavesTheCardStaysKeptAndIsFound) {
    Open();
    EXPECT_TRUE(window->ArchiveProblem().empty()) << window->ArchiveProblem();
    ShowArchive();
    EXPECT_EQ(Rows(),
              (std::vector<std::string>{"Newest [card]", "Middle [card]", "Oldest [card]"}));

    // Another program deleted a message from the card.
    library.messages.erase(library.messages.begin() + 2);
    window->ReloadMessages();
    Pump();
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Newest [card]", "Middle", "Oldest [card]"}));

    window->searchField->SetValue("4930");  // a number
    Pump();
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Newest [card]"}));
    window->searchField->SetValue("midd");  // a text, any case
    Pump();
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Middle"}));
}

TEST_F(MessagesArchiveTest, MoveOffTheCardEmptiesTheCardIntoTheArchive) {
    Open();
    answers = {wxYES};
    wxCommandEvent click(wxEVT_BUTTON, window->moveOffButton->GetId());
    click.SetEventObject(window->moveOffButton);
    window->moveOffButton->GetEventHandler()->ProcessEvent(click);
    Pump();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].text.Contains("Keep the 3 messages")) << boxes[0].text;
    EXPECT_TRUE(library.messages.empty());
    EXPECT_EQ(window->list->GetItemCount(), 0);
    ShowArchive();
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Newest", "Middle", "Oldest"}));
}

TEST_F(MessagesArchiveTest, ADeliveredMessageIsKeptWhileTheWindowIsClosed) {
    OpenMainWindow();
    wxCommandEvent delivered = MakeAppEvent(EVT_MESSAGE_DELIVERED);
    delivered.SetString("+4917100006\nNot stored");
    ASSERT_TRUE(app->PostToFrame(delivered));
    Pump();
    frame->OpenMessages();
    Pump();
    window = frame->MessagesWindow();
    ASSERT_NE(window, nullptr);
    ShowArchive();
    EXPECT_EQ(Rows()[0], "Not stored");
}

TEST_F(MessagesArchiveTest, AFileThatIsNoDatabaseIsNamedAndLeftAsItIs) {
    const std::string path = DefaultDatabasePath();
    { Database made(path); }
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fputs("my notes", file);
    std::fclose(file);
    Open();
    EXPECT_NE(window->ArchiveProblem().find("left as it is"), std::string::npos)
        << window->ArchiveProblem();
    EXPECT_FALSE(window->archiveBox->IsEnabled());
    EXPECT_FALSE(window->moveOffButton->IsEnabled());
    EXPECT_EQ(window->list->GetItemCount(), 3);  // the card's list as ever
    file = std::fopen(path.c_str(), "rb");
    char text[16] = {};
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(std::fread(text, 1, sizeof text, file), 8u);
    std::fclose(file);
    EXPECT_STREQ(text, "my notes");
}
