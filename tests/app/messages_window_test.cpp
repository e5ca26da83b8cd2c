// SPDX-License-Identifier: GPL-2.0-or-later
// The messages window against the fake library: the order of the list, the
// storage line, a delete that re-reads first, the counter, the USSD field
// with a menu, and the right-click menu's entry; with a library that joins
// long messages, one row a message and a delete of all its parts, and text
// of any length composed and sent whole; USSD answers and replies in UTF-8.
#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <cstring>
#include <map>

#include "app/app_events.h"
#include "app/frame_main.h"
#include "app/frame_messages.h"
#include "app/main_window_menu.h"
#include "app/sarvo_app.h"
#include "support/locale_guard.h"
#include "tests/app/app_test_support.h"

namespace {

using testing::_;
using testing::Return;
using testing::StrEq;

// Zeroes the whole record before filling it, so every field not set here is zero. Copying at most
// size minus one bytes into the zeroed arrays keeps number and text ended by a zero byte even when
// the source is longer. kind defaults to 1; a 3 makes a row that the list labels "To ..." (see the
// first test).
SmsRecord Message(int index, const char* number, std::int32_t time, const char* text,
                  int kind = 1) {
    SmsRecord r;
    std::memset(&r, 0, sizeof r);
    r.stored = 1;
    r.index = index;
    r.kind = kind;
    r.timestamp = time;
    std::strncpy(r.number, number, sizeof r.number - 1);
    std::strncpy(r.text, text, sizeof r.text - 1);
    return r;
}

// Each test starts with four messages on the fake card and the messages window already open, since
// SetUp opens both windows and keeps the messages window in window.
class MessagesWindowTest : public AppTest {
  protected:
    void SetUp() override {
        AppTest::SetUp();
        if (IsSkipped()) return;
        // The timestamps are out of order in storage, 1000, 3000, 2000, so the tests can see the
        // window sort them. The kind-3 message has time 0, yet the first test expects it first.
        library.messages = {Message(0, "+4917100001", 1000, "Oldest"),
                            Message(1, "+4917100002", 3000, "Newest received"),
                            Message(2, "+4917100003", 2000, "Middle"),
                            Message(3, "+4917100009", 0, "Written here", 3)};
        OpenMainWindow();
        frame->OpenMessages();
        // Runs the queued events so the window that OpenMessages asked for exists before
        // MessagesWindow() is read.
        Pump();
        window = frame->MessagesWindow();
        ASSERT_NE(window, nullptr);
    }

    // Sends the button event straight to the button's own handler, as a click would. It then pumps
    // so anything the handler queued is done before the test checks.
    void Click(wxButton* button) {
        wxCommandEvent click(wxEVT_BUTTON, button->GetId());
        click.SetEventObject(button);
        button->GetEventHandler()->ProcessEvent(click);
        Pump();
    }

    // Selecting through the list's item state fires the list's selection handling. The pump lets
    // it fill the full-text field and enable the buttons.
    void Select(long row) {
        window->list->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
        Pump();
    }

    // Reads the window's own message order rather than the list cells, so the checks do not depend
    // on how rows are labelled.
    std::vector<std::string> Texts() const {
        std::vector<std::string> texts;
        for (const SmsRecord& m : window->Messages()) texts.push_back(m.text);
        return texts;
    }

    FrameMessages* window = nullptr;
};

TEST_F(MessagesWindowTest, NewestFirstWithTheStorageUse) {
    EXPECT_EQ(window->GetTitle(), "Messages");
    EXPECT_EQ(Texts(),
              (std::vector<std::string>{"Written here", "Newest received", "Middle", "Oldest"}));
    EXPECT_EQ(window->list->GetItemText(0, 0), "To +4917100009");
    EXPECT_EQ(window->list->GetItemText(1, 2), "Newest received");
    // The first number follows how many records the fake holds. After one delete the last test
    // expects 3.
    EXPECT_EQ(window->storageText->GetLabel(), "Storage: 4 of 30");
    Select(1);
    EXPECT_EQ(window->fullText->GetValue(), "Newest received");
    EXPECT_TRUE(window->replyButton->IsEnabled());
}

// First a "No" must leave all four records in place. Then the slot at index 2 gets a different
// message. With "Yes" the window must read the slot again, see the change and delete nothing.
// Three boxes come out: the declined question, the second question and the notice, which is
// answered with OK.
TEST_F(MessagesWindowTest, DeleteAsksThenReReadsAndNeverDeletesAStaleIndex) {
    Select(2);  // "Middle", index 2
    answers = {wxNO};
    Click(window->deleteButton);
    EXPECT_EQ(library.messages.size(), 4u);

    // Meanwhile another program deleted index 2 and a new message took it.
    library.messages[2] = Message(2, "+4917100004", 5000, "Someone else's");
    // Any delete call at all would fail here, which proves the stale index is never passed on.
    EXPECT_CALL(library, DeleteSmsMessage(_)).Times(0);
    answers = {wxYES, wxOK};
    Click(window->deleteButton);
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_TRUE(boxes[2].text.Contains("no longer on the card")) << boxes[2].text;
    // After the refusal the window has read the card again, so the new message with time 5000
    // sorts right after the kind-3 one.
    EXPECT_EQ(Texts()[0], "Written here");
    EXPECT_EQ(Texts()[1], "Someone else's");
    testing::Mock::VerifyAndClearExpectations(&library);

    // Unchanged, it goes.
    Select(2);  // "Newest received", index 1
    // Row 2 is now "Newest received" at index 1, which is unchanged since it was read, so this
    // delete goes through and the count drops to 3.
    answers = {wxYES};
    Click(window->deleteButton);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"Written here", "Someone else's", "Oldest"}));
    EXPECT_EQ(library.messages.size(), 3u);
    EXPECT_EQ(window->storageText->GetLabel(), "Storage: 3 of 30");
}

TEST_F(MessagesWindowTest, ANewMessageAppearsWithoutARefresh) {
    library.messages.push_back(Message(4, "+4917100005", 9000, "Just arrived"));
    // The window must reread the card on this event. The new message at time 9000 then lands
    // second, after the kind-3 row.
    wxCommandEvent event = MakeAppEvent(EVT_MESSAGES_CHANGED);
    ASSERT_TRUE(app->PostToFrame(event));
    Pump();
    EXPECT_EQ(Texts()[1], "Just arrived");
    // The string is the number, a newline, then the text. The message is on no card record, yet
    // the test expects it at the top of the window's list.
    wxCommandEvent delivered = MakeAppEvent(EVT_MESSAGE_DELIVERED);
    delivered.SetString("+4917100006\nNot stored");
    ASSERT_TRUE(app->PostToFrame(delivered));
    Pump();
    EXPECT_EQ(Texts()[0], "Not stored");
}

TEST_F(MessagesWindowTest, ReplySendsWhatTheCounterAllows) {
    Select(1);
    Click(window->replyButton);
    EXPECT_EQ(window->numberField->GetValue(), "+4917100002");
    window->composeText->SetValue("Thanks");
    Pump();
    // 154 is 160 minus the 6 characters of "Thanks".
    EXPECT_EQ(window->counterText->GetLabel(), "154 characters left, 1 part, GSM 7-bit");
    EXPECT_CALL(library, SendSmsMessage(_)).WillOnce([](const SmsRecord& r) {
        EXPECT_STREQ(r.number, "+4917100002");
        EXPECT_STREQ(r.text, "Thanks");
        // For this plain text the test expects a zero coding in the record handed to the library.
        EXPECT_EQ(r.coding, 0);
        return KtSuccess;
    });
    Click(window->sendButton);
    EXPECT_EQ(window->counterText->GetLabel(), "Message sent to +4917100002.");
    // One character more than a single part's 160 turns Send off with this fixture's library.
    window->composeText->SetValue(wxString(161, 'a'));
    Pump();
    EXPECT_FALSE(window->sendButton->IsEnabled());
}

TEST_F(MessagesWindowTest, UssdRepliesAndMenusAreAnsweredInPlace) {
    // An action-needed reply keeps the session open. The button then reads "Answer" and the next
    // click must go to AnswerUssd, not SendUssd.
    EXPECT_CALL(library, SendUssd(StrEq("*110#"), _)).WillOnce([](const char*, UssdReply* r) {
        r->status = UssdActionNeeded;
        std::strcpy(r->text, "1 Balance\n2 Data");
        return KtSuccess;
    });
    window->ussdField->SetValue("*110#");
    Click(window->ussdButton);
    EXPECT_EQ(window->ussdReply->GetValue(), "1 Balance\n2 Data");
    EXPECT_EQ(window->ussdButton->GetLabel(), "Answer");
    // A done reply ends the session, so the button turns back to "Send".
    EXPECT_CALL(library, AnswerUssd(StrEq("1"), _)).WillOnce([](const char*, UssdReply* r) {
        r->status = UssdDone;
        std::strcpy(r->text, "Balance 5 EUR");
        return KtSuccess;
    });
    window->ussdField->SetValue("1");
    Click(window->ussdButton);
    EXPECT_EQ(window->ussdReply->GetValue(), "Balance 5 EUR");
    EXPECT_EQ(window->ussdButton->GetLabel(), "Send");

    // A network-pushed USSD event carries its text in the string and its status in the int. An
    // ended-by-network status adds a note under the text.
    wxCommandEvent network = MakeAppEvent(EVT_USSD_RECEIVED);
    network.SetString("Your tariff ends today");
    network.SetInt(UssdEndedByNetwork);
    ASSERT_TRUE(app->PostToFrame(network));
    Pump();
    EXPECT_EQ(window->ussdReply->GetValue(),
              "Your tariff ends today\n(The network ended the session.)");
}

TEST_F(MessagesWindowTest, TheMainWindowMenuHasTheEntryAndTheShortcut) {
    // The menu is built on its own, outside any frame, and freed by the unique_ptr.
    std::unique_ptr<wxMenu> menu(BuildMainWindowMenu());
    wxMenuItem* item = menu->FindItem(ID_MENU_MESSAGES);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->GetItemLabelText(), "Messages...");
    ASSERT_NE(item->GetAccel(), nullptr);
    EXPECT_EQ(item->GetAccel()->GetKeyCode(), 'M');
    EXPECT_EQ(item->GetAccel()->GetFlags(), wxACCEL_CTRL);
}

// A library with whole messages: the fake joins the parts that partsOf
// names (listed in part order in its storage) and sends text of any length.
class WholeMessagesTest : public MessagesWindowTest {
  protected:
    // reference groups the parts of one long message, part is the position of a part and count is
    // how many parts make it whole.
    struct PartOf {
        int reference, part, count;
    };

    // This fixture allows up to 255 parts and replaces the fake's listing with a join driven by
    // partsOf. It then puts six records on the card and reloads the open window.
    void SetUp() override {
        MessagesWindowTest::SetUp();
        if (IsSkipped()) return;
        ON_CALL(library, MaxSmsParts()).WillByDefault(Return(255));
        // Walks the storage in order. A record whose reference is already open adds its text and
        // index to that entry. Any other record starts a new entry, and a part also opens its
        // reference. For example, indexes 4, 5 and 6 (reference 42, count 3) make one entry that
        // is complete after 6. Indexes 7 and 9 (reference 43) make an entry with two of three
        // parts, left incomplete.
        ON_CALL(library, ListJoinedSmsMessages(_))
            .WillByDefault([this](std::vector<JoinedSms>* out) {
                out->clear();
                // Keeps positions instead of pointers because push_back may move the entries in
                // out.
                std::map<int, size_t> open;  // reference -> position in out
                for (const SmsRecord& r : library.messages) {
                    const auto part = partsOf.find(r.index);
                    const auto joined =
                        part == partsOf.end() ? open.end() : open.find(part->second.reference);
                    if (joined != open.end()) {
                        JoinedSms& m = (*out)[joined->second];
                        m.text += r.text;
                        m.indexes.push_back(r.index);
                        // complete is set again after every part, so it turns true only when the
                        // count of indexes reaches partCount.
                        m.complete = static_cast<int>(m.indexes.size()) == m.partCount;
                        continue;
                    }
                    JoinedSms m;
                    m.record = r;
                    m.text = r.text;
                    m.indexes = {r.index};
                    if (part != partsOf.end()) {
                        m.partCount = part->second.count;
                        // A one-part message is whole at once. A record missing from partsOf keeps
                        // JoinedSms's own defaults for partCount and complete.
                        m.complete = m.partCount == 1;
                        open[part->second.reference] = out->size();
                    }
                    out->push_back(m);
                }
                return KtSuccess;
            });
        // "Short", a long message in three parts and one of which a part
        // never came.
        library.messages = {Message(0, "+4917100001", 1000, "Short"),
                            Message(4, "+4917100002", 3000, kPart1),
                            Message(5, "+4917100002", 3000, kPart2),
                            Message(6, "+4917100002", 3000, kPart3),
                            Message(7, "+4917100003", 2000, "First of three, "),
                            Message(9, "+4917100003", 2000, "third of three")};
        // No entry for index 8, so reference 43 lacks its second part.
        partsOf = {
            {4, {42, 1, 3}}, {5, {42, 2, 3}}, {6, {42, 3, 3}}, {7, {43, 1, 3}}, {9, {43, 3, 3}}};
        // The base SetUp opened the window on the old card contents, so the window has to read the
        // card again.
        window->ReloadMessages();
        Pump();
    }

    // Reads the window's joined rows, one per message, not one per stored part.
    std::vector<std::string> Whole() const {
        std::vector<std::string> texts;
        for (const JoinedSms& m : window->Rows()) texts.push_back(m.text);
        return texts;
    }

    static constexpr const char* kPart1 =
        "This message is longer than one part can hold, so the phone that sent it cut it ";
    static constexpr const char* kPart2 = "into three parts, which the card stores one by one, ";
    static constexpr const char* kPart3 = "and the window shows again as one.";
    // The three parts in part order, which is the text the joined row should show.
    const std::string kLong = std::string(kPart1) + kPart2 + kPart3;
    std::map<int, PartOf> partsOf;
};

// The rows sort by time: 3000, 2000, 1000. A long text is cut to 60 characters plus "..." in the
// list, while the full-text field shows it whole. An incomplete message gets a parts prefix in its
// row and a note in its full text.
TEST_F(WholeMessagesTest, ALongMessageIsOneRowAndAnIncompleteOneSaysSo) {
    EXPECT_EQ(Whole(),
              (std::vector<std::string>{kLong, "First of three, third of three", "Short"}));
    EXPECT_EQ(window->list->GetItemCount(), 3);
    EXPECT_EQ(window->list->GetItemText(0, 0), "+4917100002");
    EXPECT_EQ(window->list->GetItemText(0, 2), wxString(kLong).Left(60) + "...");
    Select(0);
    EXPECT_EQ(window->fullText->GetValue(), kLong);
    // Two of three because index 8 is missing.
    EXPECT_EQ(window->list->GetItemText(1, 2), "(2 of 3 parts) First of three, third of three");
    Select(1);
    EXPECT_EQ(window->fullText->GetValue(),
              "First of three, third of three\n\n(Incomplete: 2 of 3 parts are on the card.)");
}

// One question names the parts, and all three records of reference 42 go, which leaves 3 of 6. The
// incomplete message then names only the 2 parts on the card. The single message is read from
// index 0 again before it is deleted, as in the stale-index test.
TEST_F(WholeMessagesTest, DeleteRemovesEveryPartAfterOneQuestion) {
    Select(0);
    answers = {wxYES};
    Click(window->deleteButton);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Delete this message and its 3 parts?");
    EXPECT_EQ(Whole(), (std::vector<std::string>{"First of three, third of three", "Short"}));
    EXPECT_EQ(library.messages.size(), 3u);
    EXPECT_EQ(window->storageText->GetLabel(), "Storage: 3 of 30");

    // The parts there of an incomplete one; then a single part, read again
    // first and asked about as ever.
    Select(0);
    answers = {wxYES};
    Click(window->deleteButton);
    EXPECT_EQ(boxes.back().text, "Delete this message and its 2 parts?");
    // Expects the read again at index 0 before the last delete.
    EXPECT_CALL(library, ReadSmsMessage(0, _));
    Select(0);
    answers = {wxYES};
    Click(window->deleteButton);
    EXPECT_EQ(boxes.back().text, "Delete this message?");
    // Three deletes and one question each, with no notice, since nothing changed in between.
    EXPECT_EQ(boxes.size(), 3u);
    EXPECT_TRUE(library.messages.empty());
    EXPECT_TRUE(Whole().empty());
}

// The slot of the middle part (index 5) now holds another message, which is no part. The selected
// three-part row no longer matches the card.
TEST_F(WholeMessagesTest, ALongMessageThatChangedMeanwhileIsNotDeleted) {
    Select(0);
    // Another program deleted the middle part and stored something there.
    library.messages[2] = Message(5, "+4917100004", 5000, "Someone else's");
    partsOf.erase(5);
    // Deleting nothing proves that a long message is checked part by part against the card before
    // any part goes.
    EXPECT_CALL(library, DeleteSmsMessage(_)).Times(0);
    answers = {wxYES, wxOK};
    Click(window->deleteButton);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_TRUE(boxes[1].text.Contains("no longer on the card")) << boxes[1].text;
    EXPECT_EQ(Whole().front(), "Someone else's");
    EXPECT_EQ(library.messages.size(), 6u);
}

// Joins times copies of piece; a times of zero or less gives an empty string.
std::string Repeat(const std::string& piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += piece;
    return text;
}

// 400 characters, one of them the euro sign (401 GSM places: three parts).
const std::string kLong400 = Repeat("abcdefghi ", 20) + "Price: 5€ " + Repeat("jklmnopqr ", 19);

// Each row sets the library's part limit, types a text and checks the counter and Send. "Grüße €"
// is 7 characters, with the euro taking two places: 160 − 8 = 152. The 401 places fill three parts
// with 58 left (3 × 153 − 401). Seventy-one "ж" need UCS2: 2 × 67 − 71 = 63. With a limit of 2 the
// same counter gains a note and Send is off. An empty text leaves Send off too.
TEST_F(WholeMessagesTest, TheCounterAllowsAnyLengthTheLibrarySends) {
    LocaleGuard guard(kUtf8Locale);
    REQUIRE_LOCALE(guard, kUtf8Locale);
    window->numberField->SetValue("+4917100002");
    struct Row {
        std::string text;
        int maxParts;
        const char* counter;
        bool send;
    };
    // Send must be on for the first three rows only: a text over the limit or an empty text keeps
    // it off.
    const Row rows[] = {
        {"Grüße €", 255, "152 characters left, 1 part, GSM 7-bit", true},
        {kLong400, 255, "58 characters left, 3 parts, GSM 7-bit", true},
        {Repeat("ж", 71), 255, "63 characters left, 2 parts, UCS2", true},
        {kLong400, 2, "58 characters left, 3 parts, GSM 7-bit (too long: at most 2 parts)", false},
        {"", 255, "160 characters left, 1 part, GSM 7-bit", false},
    };
    for (const Row& row : rows) {
        // Changes the limit before each row's text. The test expects the counter to pick up the
        // new limit when the text changes.
        ON_CALL(library, MaxSmsParts()).WillByDefault(Return(row.maxParts));
        // The sources are UTF-8 bytes, so they are decoded here. The guard sets a UTF-8 locale for
        // the session.
        window->composeText->SetValue(wxString::FromUTF8(row.text.c_str()));
        Pump();
        EXPECT_EQ(window->counterText->GetLabel(), row.counter) << row.text;
        EXPECT_EQ(window->sendButton->IsEnabled(), row.send) << row.text;
    }
}

// A text of any length goes to the library whole, with automatic coding and a submit-kind
// envelope. SendSmsMessage must not be used. The part count the library writes back decides the
// status line, and the compose field is emptied afterwards.
TEST_F(WholeMessagesTest, SendHandsTheWholeTextToTheLibrary) {
    LocaleGuard guard(kUtf8Locale);
    REQUIRE_LOCALE(guard, kUtf8Locale);
    struct Row {
        std::string text;
        int parts;
        const char* after;
    };
    const Row rows[] = {
        {"Grüße €", 1, "Message sent to +4917100002."},
        {kLong400, 3, "Message sent to +4917100002 in 3 parts."},
    };
    for (const Row& row : rows) {
        window->numberField->SetValue("+4917100002");
        window->composeText->SetValue(wxString::FromUTF8(row.text.c_str()));
        Pump();
        // The library must receive the same UTF-8 bytes that were typed.
        EXPECT_CALL(library, SendSmsText(_, row.text, KtSmsCodingAuto, _))
            .WillOnce([&](const SmsRecord& envelope, const std::string&, int, int* parts) {
                EXPECT_STREQ(envelope.number, "+4917100002");
                EXPECT_EQ(envelope.kind, SmsKindSubmit);
                *parts = row.parts;
                return KtSuccess;
            });
        // Rules out the single-record path for both rows.
        EXPECT_CALL(library, SendSmsMessage(_)).Times(0);
        Click(window->sendButton);
        // Clears this row's expectations so they cannot match calls made for the next row.
        testing::Mock::VerifyAndClearExpectations(&library);
        EXPECT_EQ(window->counterText->GetLabel(), row.after);
        EXPECT_TRUE(window->composeText->IsEmpty());
    }
}

// Under a Latin-9 locale, Cyrillic text cannot be turned into the session's encoding. The counter
// shows the refusal and Send stays off. A click anyway shows the same words plus "Nothing was
// sent." and calls neither send function.
TEST_F(WholeMessagesTest, TextTheLocaleCannotHoldIsNeverSent) {
    LocaleGuard guard(kLatin9Locale);
    REQUIRE_LOCALE(guard, kLatin9Locale);
    window->numberField->SetValue("+4917100002");
    window->composeText->SetValue(wxString::FromUTF8("Привет"));
    Pump();
    const wxString refused =
        "The text has characters the language setting of this session cannot hold.";
    EXPECT_EQ(window->counterText->GetLabel(), refused);
    EXPECT_FALSE(window->sendButton->IsEnabled());
    EXPECT_CALL(library, SendSmsText(_, _, _, _)).Times(0);
    EXPECT_CALL(library, SendSmsMessage(_)).Times(0);
    Click(window->sendButton);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, refused + "\nNothing was sent.");
    // The euro sign is in ISO 8859-15.
    window->composeText->SetValue(wxString::FromUTF8("5 €"));
    Pump();
    // "5 €" is 3 characters and the euro takes two places: 160 − 4 = 156.
    EXPECT_EQ(window->counterText->GetLabel(), "156 characters left, 1 part, GSM 7-bit");
}

// A UTF-8 USSD reply is shown decoded. Answers are checked by characters before any call: 151 'a'
// plus 10 'ü' make 161 characters, one over 160. Cyrillic cannot be sent either. Neither refused
// answer may reach AnswerUssd.
TEST_F(MessagesWindowTest, AUtf8AnswerIsCheckedByCharactersAndTheReplyShownWhole) {
    LocaleGuard guard(kUtf8Locale);
    REQUIRE_LOCALE(guard, kUtf8Locale);
    EXPECT_CALL(library, SendUssd(StrEq("*110#"), _)).WillOnce([](const char*, UssdReply* r) {
        r->status = UssdActionNeeded;
        std::strcpy(r->text, "Grüße! 1 Guthaben");
        return KtSuccess;
    });
    window->ussdField->SetValue("*110#");
    Click(window->ussdButton);
    EXPECT_EQ(window->ussdReply->GetValue(), wxString::FromUTF8("Grüße! 1 Guthaben"));

    // 161 GSM characters in 170 bytes: refused here, with the reason.
    EXPECT_CALL(library, AnswerUssd(_, _)).Times(0);
    // Counting characters, not bytes, is what makes this 161 and so one too many.
    window->ussdField->SetValue(wxString::FromUTF8((std::string(151, 'a') + "üüüüüüüüüü").c_str()));
    Click(window->ussdButton);
    EXPECT_EQ(window->ussdReply->GetValue(), "The answer is too long: at most 160 characters.");
    // Short, but the test expects these letters to be refused.
    window->ussdField->SetValue(wxString::FromUTF8("Да"));
    Click(window->ussdButton);
    EXPECT_EQ(window->ussdReply->GetValue(), "The answer has characters the network cannot take.");
    testing::Mock::VerifyAndClearExpectations(&library);

    // Letters with umlauts pass, and the library receives them as the UTF-8 bytes typed.
    EXPECT_CALL(library, AnswerUssd(StrEq("Grüne Äpfel"), _))
        .WillOnce([](const char*, UssdReply* r) {
            r->status = UssdDone;
            std::strcpy(r->text, "Guthaben: 5 €");
            return KtSuccess;
        });
    window->ussdField->SetValue(wxString::FromUTF8("Grüne Äpfel"));
    Click(window->ussdButton);
    EXPECT_EQ(window->ussdReply->GetValue(), wxString::FromUTF8("Guthaben: 5 €"));
}

}  // namespace
