// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/frame_messages.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/listctrl.h>
#include <wx/panel.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>
#include <wx/weakref.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <memory>
#include <thread>

#include "app/accessible_names.h"
#include "app/app_library.h"
#include "app/compose_counter.h"
#include "app/message_box.h"
#include "app/message_rows.h"
#include "app/ussd_answer.h"
#include "kite/frame/platform_root.h"
#include "kite/text/host_text.h"
#include "profile/provider_balance.h"
#include "store/card_messages.h"

namespace {

// Buffer for the IMSI that GetImsi fills before the provider database is searched for a balance
// code.
constexpr int kImsiSize = 32;
// Text the locale cannot hold would reach the card changed.
constexpr const char* kNotInLocale =
    "The text has characters the language setting of this session cannot hold.";
// Shown in the USSD answer box when an answer to a network menu fails one of the checks in OnUssd,
// and nothing is sent.
constexpr const char* kAnswerNotGsm = "The answer has characters the network cannot take.";
constexpr const char* kAnswerTooLong = "The answer is too long: at most 160 characters.";
constexpr const char* kAnswerForbidden =
    "The answer may not hold a double quote or a control character.";

// Returns the note added under a USSD answer for a status that ends or refuses the session;
// UssdActionNeeded and any other status give an empty note, so nothing is added.
wxString UssdStatusNote(int status) {
    switch (status) {
        case UssdEndedByNetwork:
            return "(The network ended the session.)";
        case UssdOtherClient:
            return "(Answered elsewhere.)";
        case UssdNotSupported:
            return "(The network does not support this code.)";
        case UssdTimedOut:
            return "(The network timed out.)";
        default:
            return "";
    }
}

// Adds the library's result code, formatted by FormatResultCode, after the sentence so a failed
// call can be told apart in the box.
wxString Failure(const wxString& text, long code) {
    return text + " (Error=0x" + FormatResultCode(code) + ")";
}

// The most rows the archive view shows at once.
constexpr int kArchiveRows = 1000;

// Turns a joined listing row into the archive's form. A single-part message gets reference 0 and
// partCount 1, so a partCount of 0 or 1 is kept as 1; a long message of 3 parts keeps its
// reference and 3. The card indexes go along so the archive can tell which rows are still on the
// card.
CardMessage ToCardMessage(const JoinedSms& shown) {
    CardMessage card;
    card.message = FromRecord(shown.record);
    card.message.reference = shown.partCount > 1 ? shown.reference : 0;
    card.message.partCount = shown.partCount > 1 ? shown.partCount : 1;
    card.message.complete = shown.complete;
    card.message.text = shown.text;
    card.indexes = shown.indexes;
    return card;
}

// An archived message that is not on the card, as a row.
JoinedSms FromArchive(const ArchivedMessage& kept) {
    // Only the fields the list and the full-text box read are filled; no card indexes are set, so
    // OnDelete asks the one-part question for such a row.
    JoinedSms row;
    row.record.kind = kept.direction == MessageDirection::Sent ? SmsKindSubmit : SmsKindDeliver;
    // The archive's time is narrowed to the record's 32-bit timestamp field.
    row.record.timestamp = static_cast<std::int32_t>(kept.sentAt);
    CopyHostText(row.record.number, sizeof row.record.number, kept.number.c_str());
    CopyHostText(row.record.text, sizeof row.record.text, kept.text.c_str());
    row.text = kept.text;
    row.partCount = kept.partCount;
    row.complete = kept.complete;
    row.reference = kept.reference;
    return row;
}

}  // namespace

// Opens its own database for each call rather than the window's archive, so it also works while no
// messages window exists. The current time is both the message's time and the time it is kept.
// problem must point to a string; it is written only when a StoreError is caught.
bool KeepDeliveredMessage(const std::string& number, const std::string& text,
                          std::string* problem) {
    SeenMessage message;
    message.number = number;
    message.sentAt = std::time(nullptr);
    message.text = text;
    try {
        Database db(DefaultDatabasePath());
        MessageArchive(db).Keep(message, message.sentAt);
        return true;
    } catch (const StoreError& error) {
        *problem = error.what();
        return false;
    }
}

namespace {}  // namespace

// The frame has no resize border and every control sits at a fixed position inside a panel of the
// frame's own size, so the layout below depends on that size staying 560 x 502.
FrameMessages::FrameMessages(wxWindow* parent)
    : wxFrame(parent, wxID_ANY, "Messages", wxDefaultPosition, wxSize(560, 502),
              wxCAPTION | wxSYSTEM_MENU | wxMINIMIZE_BOX | wxCLOSE_BOX | wxCLIP_CHILDREN,
              "messages") {
    auto* panel = new wxPanel(this, wxID_ANY, wxPoint(0, 0), wxSize(560, 502));
    list = new wxListCtrl(panel, ID_MESSAGE_LIST, wxPoint(8, 8), wxSize(544, 130),
                          wxLC_REPORT | wxLC_SINGLE_SEL);
    // The four columns match the four cells ShowList fills for each row: who, time, text and
    // whether the message is on the card.
    list->AppendColumn("From / to", wxLIST_FORMAT_LEFT, 130);
    list->AppendColumn("Time", wxLIST_FORMAT_LEFT, 140);
    list->AppendColumn("Text", wxLIST_FORMAT_LEFT, 200);
    list->AppendColumn("Card", wxLIST_FORMAT_LEFT, 70);
    fullText = new wxTextCtrl(panel, wxID_ANY, "", wxPoint(8, 144), wxSize(544, 56),
                              wxTE_MULTILINE | wxTE_READONLY);
    replyButton = new wxButton(panel, ID_MESSAGE_REPLY, "Reply", wxPoint(8, 206), wxSize(80, 28));
    newButton = new wxButton(panel, ID_MESSAGE_NEW, "New", wxPoint(96, 206), wxSize(80, 28));
    deleteButton =
        new wxButton(panel, ID_MESSAGE_DELETE, "Delete", wxPoint(184, 206), wxSize(80, 28));
    storageText = new wxStaticText(panel, wxID_ANY, "", wxPoint(300, 212), wxSize(252, 20));

    auto* toLabel = new wxStaticText(panel, wxID_ANY, "To:", wxPoint(8, 246));
    numberField = new wxTextCtrl(panel, wxID_ANY, "", wxPoint(40, 240), wxSize(200, 28));
    composeText = new wxTextCtrl(panel, ID_COMPOSE_TEXT, "", wxPoint(8, 272), wxSize(544, 50),
                                 wxTE_MULTILINE);
    counterText = new wxStaticText(panel, wxID_ANY, "", wxPoint(8, 334), wxSize(440, 20));
    sendButton = new wxButton(panel, ID_MESSAGE_SEND, "Send", wxPoint(472, 328), wxSize(80, 28));

    auto* ussdLabel = new wxStaticText(panel, wxID_ANY, "USSD:", wxPoint(8, 370));
    ussdField =
        new wxTextCtrl(panel, wxID_ANY, "", wxPoint(60, 364), wxSize(150, 28), wxTE_PROCESS_ENTER);
    ussdButton = new wxButton(panel, ID_USSD_SEND, "Send", wxPoint(216, 364), wxSize(80, 28));
    balanceButton =
        new wxButton(panel, ID_USSD_BALANCE, "Check balance", wxPoint(304, 364), wxSize(130, 28));
    ussdCancelButton =
        new wxButton(panel, ID_USSD_CANCEL, "Cancel", wxPoint(442, 364), wxSize(110, 28));
    ussdReply = new wxTextCtrl(panel, wxID_ANY, "", wxPoint(8, 398), wxSize(544, 60),
                               wxTE_MULTILINE | wxTE_READONLY);
    // The archive's controls come below the rest, so every other control
    // keeps its place and the keyboard reaches them last.
    archiveBox = new wxCheckBox(panel, ID_MESSAGE_ARCHIVE, "All kept messages", wxPoint(8, 470),
                                wxSize(150, 20));
    searchField = new wxTextCtrl(panel, ID_MESSAGE_SEARCH, "", wxPoint(164, 466), wxSize(236, 26));
    searchField->SetHint("Search text or number");
    moveOffButton = new wxButton(panel, ID_MESSAGE_MOVE_OFF, "Move off the card", wxPoint(406, 466),
                                 wxSize(146, 28));

    // Names for screen readers; the number and USSD fields take their names from the labels placed
    // before them.
    NameList(list, _("Messages"));
    SetAccessibleName(fullText, _("Message"));
    NameAfterLabel(numberField, toLabel);
    SetAccessibleName(composeText, _("New message"));
    NameAfterLabel(ussdField, ussdLabel);
    SetAccessibleName(ussdReply, _("USSD answer"));
    SetAccessibleName(searchField, _("Search kept messages"));

    // Several controls share a handler: typing in the text or the number recomputes the counter
    // and the Send button, the USSD Send button and Enter in the USSD field both run OnUssd, and
    // both the checkbox and every keystroke in the search field rebuild the rows.
    list->Bind(wxEVT_LIST_ITEM_SELECTED, &FrameMessages::OnSelected, this);
    replyButton->Bind(wxEVT_BUTTON, &FrameMessages::OnReply, this);
    newButton->Bind(wxEVT_BUTTON, &FrameMessages::OnNew, this);
    deleteButton->Bind(wxEVT_BUTTON, &FrameMessages::OnDelete, this);
    sendButton->Bind(wxEVT_BUTTON, &FrameMessages::OnSend, this);
    composeText->Bind(wxEVT_TEXT, &FrameMessages::OnComposeChanged, this);
    numberField->Bind(wxEVT_TEXT, &FrameMessages::OnComposeChanged, this);
    ussdButton->Bind(wxEVT_BUTTON, &FrameMessages::OnUssd, this);
    ussdField->Bind(wxEVT_TEXT_ENTER, &FrameMessages::OnUssd, this);
    balanceButton->Bind(wxEVT_BUTTON, &FrameMessages::OnBalance, this);
    ussdCancelButton->Bind(wxEVT_BUTTON, &FrameMessages::OnUssdCancel, this);
    archiveBox->Bind(wxEVT_CHECKBOX, &FrameMessages::OnArchiveView, this);
    searchField->Bind(wxEVT_TEXT, &FrameMessages::OnArchiveView, this);
    moveOffButton->Bind(wxEVT_BUTTON, &FrameMessages::OnMoveOff, this);
    // Opened before the first ReloadMessages so the card's listing can be kept in the archive from
    // the start.
    OpenArchive();

    // The balance code of the SIM's own network, where the provider
    // database gives one. The database is a file of some hundred KiB: it is
    // read off the window's thread, and the button waits for the answer.
    balanceButton->Enable(false);
    // Zeroed so the buffer holds a string even if GetImsi writes nothing.
    char imsi[kImsiSize] = {};
    AppLibrary* library = TheAppLibrary();
    if (library && library->GetImsi(imsi, sizeof imsi) >= 0) {
        // Forces an end to the string even when the library filled the whole buffer.
        imsi[kImsiSize - 1] = '\0';
        // The weak reference is made, used and dropped on the window's
        // thread only; the reading thread just hands it on.
        auto self = std::make_shared<wxWeakRef<FrameMessages>>(this);
        // The path and the IMSI are copied into the thread, so nothing on the frame is touched off
        // the window's thread. The thread is detached; its result comes back through CallAfter,
        // and a closed window or an empty code leaves the button disabled.
        std::thread([self = std::move(self), path = KtRootedPath(SystemPath::ProviderDatabase),
                     imsiText = std::string(imsi)]() mutable {
            std::string code = BalanceCheckCodeForImsi(path, imsiText);
            // Once the application object is gone there is no event loop to post the result to.
            if (wxTheApp == nullptr) return;
            wxTheApp->CallAfter([self = std::move(self), code = std::move(code)] {
                FrameMessages* window = self->get();
                if (window == nullptr || code.empty()) return;
                window->balanceCode = code;
                window->balanceButton->Enable(true);
                window->balanceButton->SetToolTip(wxString("Sends ") + code);
            });
        }).detach();
    }
    // Initial state: no USSD menu open, the counter and Send button computed for the empty fields
    // with a dummy event, then the card's list read.
    SetUssdMenu(false);
    wxCommandEvent none;
    OnComposeChanged(none);
    ReloadMessages();
}

// Every box of this window has the title "Messages" and the frame as its parent.
int FrameMessages::ShowBox(const wxString& text, long style) {
    return ShowMessageBox(text, "Messages", style, this);
}

// ---- The list -------------------------------------------------------------------

void FrameMessages::ReloadMessages() {
    // Without a library the list holds only the messages delivered this session and the storage
    // label keeps its text.
    AppLibrary* library = TheAppLibrary();
    std::vector<JoinedSms> stored;
    if (library) {
        // A failed read may have left part of a listing; it is dropped so only a complete listing
        // is shown.
        if (ReadStoredMessages(*library, &stored) < 0) stored.clear();
        int total = 0, used = 0;
        if (library->GetSmsStorageState(&total, &used) >= 0) {
            storageText->SetLabel(wxString::Format("Storage: %d of %d", used, total));
        } else {
            storageText->SetLabel("");
        }
    }
    // Sorted with Newer so the card's rows are newest first, as the cardMessages field expects.
    std::sort(stored.begin(), stored.end(), Newer);
    cardMessages = stored;
    // Every message the card shows is kept, and marked as on the card.
    WithArchive([&] {
        std::vector<CardMessage> listing;
        for (const JoinedSms& shown : stored) listing.push_back(ToCardMessage(shown));
        KeepCardListing(*archive, listing, std::time(nullptr));
    });
    ShowRows();
}

// The card's list (with the messages delivered this session), or the
// archive's rows found by the search field.
void FrameMessages::ShowRows() {
    // rowIds is rebuilt in step with messages on both paths, so OnDelete can index it with the
    // same row.
    rowIds.clear();
    // Card view: the session's delivered messages come first, then the card's. Every rowId is 0
    // here, so Delete never removes an archive row from this view.
    if (!archive || !archiveBox->GetValue()) {
        messages = delivered;
        messages.insert(messages.end(), cardMessages.begin(), cardMessages.end());
        rowIds.assign(messages.size(), 0);
        ShowList();
        return;
    }
    std::vector<ArchivedMessage> kept;
    // The search words are trimmed on both sides, and at most kArchiveRows rows are asked for.
    const std::string words = ToLibraryText(searchField->GetValue().Trim().Trim(false));
    // When the search fails, WithArchive has closed the archive and unchecked the box, so the
    // repeated call takes the card view branch and cannot come back here.
    if (!WithArchive([&] { kept = archive->Search(words, kArchiveRows); })) {
        ShowRows();
        return;
    }
    messages.clear();
    for (const ArchivedMessage& row : kept) {
        // A kept row still on the card is shown as the card's own joined message, so Delete acts
        // on the card; rows without card indexes never match each other.
        const auto onCard = std::find_if(
            cardMessages.begin(), cardMessages.end(),
            [&](const JoinedSms& m) { return !m.indexes.empty() && m.indexes == row.cardIndexes; });
        messages.push_back(row.OnCard() && onCard != cardMessages.end() ? *onCard
                                                                        : FromArchive(row));
        rowIds.push_back(row.id);
    }
    ShowList();
}

// Opened once, from the constructor. On a StoreError archive stays null and the three archive
// controls stay disabled, with the sentence as their tooltip.
void FrameMessages::OpenArchive() {
    try {
        database = std::make_unique<Database>(DefaultDatabasePath());
        archive = std::make_unique<MessageArchive>(*database);
    } catch (const StoreError& error) {
        archiveProblem = error.what();
    }
    archiveBox->Enable(archive != nullptr);
    searchField->Enable(archive != nullptr);
    moveOffButton->Enable(archive != nullptr);
    if (!archiveProblem.empty()) {
        archiveBox->SetToolTip(archiveProblem);
        moveOffButton->SetToolTip(archiveProblem);
    }
}

// Returns false without running the step when no archive is open. A StoreError from the step
// closes the archive for the rest of this window's life, dropping the archive before the database
// it was built from, and shows the sentence once; other exceptions pass through.
template <typename Step>
bool FrameMessages::WithArchive(Step step) {
    if (!archive) return false;
    try {
        step();
        return true;
    } catch (const StoreError& error) {
        archiveProblem = error.what();
        archive.reset();
        database.reset();
        archiveBox->SetValue(false);
        archiveBox->Enable(false);
        searchField->Enable(false);
        moveOffButton->Enable(false);
        archiveBox->SetToolTip(archiveProblem);
        ShowBox(archiveProblem, wxOK | wxICON_EXCLAMATION);
        return false;
    }
}

void FrameMessages::OnArchiveView(wxCommandEvent&) {
    ShowRows();
}

// The card is read again rather than using cardMessages, so the count in the question and the
// messages moved are the card's current ones; an empty or unreadable card only refreshes the list.
void FrameMessages::OnMoveOff(wxCommandEvent&) {
    AppLibrary* library = TheAppLibrary();
    if (!library || !archive) return;
    std::vector<JoinedSms> onCard;
    if (ReadStoredMessages(*library, &onCard) < 0 || onCard.empty()) {
        ReloadMessages();
        return;
    }
    const wxString question = wxString::Format(
        "Keep the %d messages of the card in the archive and delete them "
        "from the card?",
        static_cast<int>(onCard.size()));
    if (ShowBox(question, wxYES_NO | wxICON_QUESTION) != wxYES) return;
    std::vector<CardMessage> moving;
    for (const JoinedSms& shown : onCard) moving.push_back(ToCardMessage(shown));
    MoveOutcome outcome;
    {
        // The busy cursor covers only the move, so it is gone before any box is shown.
        wxBusyCursor busy;
        outcome = MoveOffCard(
            *archive, moving,
            [library](int index) { return library->DeleteSmsMessage(index) >= 0; },
            std::time(nullptr));
    }
    if (!outcome.problem.empty()) ShowBox(outcome.problem, wxOK | wxICON_EXCLAMATION);
    ReloadMessages();
}

// Put at the front so the newest delivered message is shown first; these rows live only in memory
// and vanish with the window.
void FrameMessages::AddDeliveredMessage(const wxString& number, const wxString& text) {
    delivered.insert(delivered.begin(),
                     DeliveredMessage(ToLibraryText(number), ToLibraryText(text)));
    ReloadMessages();
}

// records is rebuilt in the same order as messages, and the old selection's text and buttons are
// reset until a row is chosen again.
void FrameMessages::ShowList() {
    list->DeleteAllItems();
    records.clear();
    for (size_t i = 0; i < messages.size(); ++i) {
        const JoinedSms& m = messages[i];
        records.push_back(m.record);
        const long row = list->InsertItem(static_cast<long>(i), RowWho(m));
        list->SetItem(row, 1, RowTime(m));
        list->SetItem(row, 2, RowText(m));
        list->SetItem(row, 3, m.record.stored ? "on card" : "");
    }
    fullText->Clear();
    replyButton->Enable(false);
    deleteButton->Enable(false);
}

// Returns -1 when nothing is selected or the list row has no matching entry in messages, so
// callers can index messages with any other result.
int FrameMessages::SelectedRow() const {
    const long row = list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    return row >= 0 && row < static_cast<long>(messages.size()) ? static_cast<int>(row) : -1;
}

void FrameMessages::OnSelected(wxListEvent&) {
    const int row = SelectedRow();
    if (row < 0) return;
    fullText->SetValue(FullText(messages[row]));
    // Reply needs a number to reply to; a message whose first record has an empty number can only
    // be read or deleted.
    replyButton->Enable(messages[row].record.number[0] != '\0');
    deleteButton->Enable(true);
}

// ---- Reply, new, delete, send -------------------------------------------------------

void FrameMessages::OnReply(wxCommandEvent&) {
    const int row = SelectedRow();
    if (row < 0) return;
    // Setting the number fires OnComposeChanged, so the counter and Send button are updated for
    // the new recipient.
    numberField->SetValue(FromLibraryText(messages[row].record.number));
    composeText->Clear();
    composeText->SetFocus();
}

void FrameMessages::OnNew(wxCommandEvent&) {
    numberField->Clear();
    composeText->Clear();
    numberField->SetFocus();
}

// The card's list may have changed since it was shown (another program
// deleted or stored messages): the indexes are only trusted while the
// message is still there as shown. One part is read again; the parts of a
// long message are checked in a fresh joined listing.
bool FrameMessages::StillOnCard(AppLibrary& library, const JoinedSms& shown) {
    // One part: the stored index is read again and compared with the record as shown; the zeroed
    // record keeps fields the library leaves unset from holding leftovers.
    if (shown.indexes.size() == 1) {
        SmsRecord current;
        std::memset(&current, 0, sizeof current);
        return library.ReadSmsMessage(shown.indexes[0], &current) >= 0 &&
               SameRecord(current, shown.record);
    }
    std::vector<JoinedSms> now;
    // Long message: a failed listing counts as no longer on the card, so nothing is deleted.
    if (library.ListJoinedSmsMessages(&now) < 0) return false;
    return std::any_of(now.begin(), now.end(),
                       [&](const JoinedSms& m) { return SameMessage(m, shown); });
}

void FrameMessages::OnDelete(wxCommandEvent&) {
    const int row = SelectedRow();
    AppLibrary* library = TheAppLibrary();
    if (row < 0 || !library) return;
    // Copied, because ReloadMessages replaces messages while this handler still uses the row.
    const JoinedSms chosen = messages[row];
    // The question counts the stored parts: 3 indexes ask "Delete this message and its 3 parts?",
    // while 0 or 1 ask the plain question.
    const int parts = static_cast<int>(chosen.indexes.size());
    const wxString question = parts > 1
                                  ? wxString::Format("Delete this message and its %d parts?", parts)
                                  : wxString("Delete this message?");
    if (ShowBox(question, wxYES_NO | wxICON_QUESTION) != wxYES) return;
    // A row only in the archive has no stored record but an archive id; it is removed from the
    // archive only.
    if (!chosen.record.stored && rowIds[row] != 0) {
        WithArchive([&] { archive->Remove(rowIds[row]); });
        ReloadMessages();
        return;
    }
    // Not stored and no archive id: a message delivered this session, removed from the in-memory
    // list; only the first matching entry goes.
    if (!chosen.record.stored) {
        for (auto it = delivered.begin(); it != delivered.end(); ++it) {
            if (SameMessage(*it, chosen)) {
                delivered.erase(it);
                break;
            }
        }
        ReloadMessages();
        return;
    }
    if (!StillOnCard(*library, chosen)) {
        ShowBox("The message is no longer on the card as shown.\nThe list has been read again.",
                wxOK | wxICON_EXCLAMATION);
        ReloadMessages();
        return;
    }
    // Parts are deleted in order and the loop stops at the first failure, so parts deleted before
    // it stay deleted; the reload then shows what is left.
    for (const int index : chosen.indexes) {
        const KtResult result = library->DeleteSmsMessage(index);
        if (result < 0) {
            ShowBox(Failure("Deleting the message failed!", result), wxOK | wxICON_ERROR);
            break;
        }
    }
    ReloadMessages();
}

// With no library, one part at a time is allowed.
int FrameMessages::MaxParts() const {
    AppLibrary* library = TheAppLibrary();
    return library ? library->MaxSmsParts() : 1;
}

void FrameMessages::OnComposeChanged(wxCommandEvent&) {
    const wxString typed = composeText->GetValue();
    // The counter's parts, units and coding come from the text as the library will get it.
    const ComposeCount count = CountComposed(ToLibraryText(typed));
    const bool fits = count.valid && FitsLibraryText(typed);
    const int maxParts = MaxParts();
    wxString text = fits ? wxString(ComposeCountText(count)) : wxString(kNotInLocale);
    // For example 3 parts with maxParts 1 add " (too long: one message at a time)", and Send stays
    // disabled.
    if (fits && count.parts > maxParts) {
        text += maxParts == 1 ? wxString(" (too long: one message at a time)")
                              : wxString::Format(" (too long: at most %d parts)", maxParts);
    }
    counterText->SetLabel(text);
    // Send needs text the locale can hold, within the part limit, at least one unit, and a number
    // that is not blank.
    sendButton->Enable(fits && count.parts <= maxParts && count.units > 0 &&
                       !numberField->GetValue().Trim().IsEmpty());
}

void FrameMessages::OnSend(wxCommandEvent&) {
    AppLibrary* library = TheAppLibrary();
    if (!library) return;
    const wxString typed = composeText->GetValue();
    const std::string text = ToLibraryText(typed);
    // Checked again at sending time, and also with IsValidHostText on the converted text.
    if (!FitsLibraryText(typed) || !IsValidHostText(text.c_str())) {
        ShowBox(wxString(kNotInLocale) + "\nNothing was sent.", wxOK | wxICON_EXCLAMATION);
        return;
    }
    const std::string number = ToLibraryText(numberField->GetValue());
    SmsRecord record;
    std::memset(&record, 0, sizeof record);
    record.kind = SmsKindSubmit;
    CopyHostText(record.number, sizeof record.number, number.c_str());
    // The busy cursor lasts to the end of the handler, through any box shown below.
    wxBusyCursor busy;
    int parts = 1;
    KtResult result;
    if (MaxParts() > 1) {
        // The whole text: the library picks the coding and cuts the parts.
        result = library->SendSmsText(record, text, KtSmsCodingAuto, &parts);
    } else {
        // Single message: the coding is the one the counter chose, and the text is copied into the
        // record's own field.
        record.coding = CountComposed(text).coding;
        CopyHostText(record.text, sizeof record.text, text.c_str());
        result = library->SendSmsMessage(record);
    }
    // A failed send keeps both the number and the text, so the user can try again.
    if (result < 0) {
        ShowBox(Failure("Sending the message failed!", result), wxOK | wxICON_ERROR);
        return;
    }
    // Kept only after a successful send; a store failure here shows its box but the message has
    // already gone.
    WithArchive([&] {
        SeenMessage sent;
        sent.direction = MessageDirection::Sent;
        sent.number = number;
        sent.sentAt = std::time(nullptr);
        sent.text = text;
        archive->Keep(sent, sent.sentAt);
    });
    // Clear fires OnComposeChanged, which sets the counter; the sent note is written after it so
    // it is the one shown. The number stays for the next message.
    composeText->Clear();
    const wxString to = numberField->GetValue();
    counterText->SetLabel(parts > 1 ? wxString::Format("Message sent to %s in %d parts.", to, parts)
                                    : "Message sent to " + to + ".");
}

// ---- USSD -------------------------------------------------------------------------

void FrameMessages::SetUssdMenu(bool open) {
    // Open means the network is waiting for an answer: the USSD Send button becomes Answer and
    // Cancel is enabled.
    ussdMenuOpen = open;
    ussdButton->SetLabel(open ? "Answer" : "Send");
    ussdCancelButton->Enable(open);
}

void FrameMessages::ShowUssd(const wxString& text, int status) {
    wxString shown = text;
    const wxString note = UssdStatusNote(status);
    // The note goes on its own line only when there is text; a timeout with no text shows just
    // "(The network timed out.)".
    if (!note.empty()) shown += (shown.empty() ? "" : "\n") + note;
    ussdReply->SetValue(shown);
    SetUssdMenu(status == UssdActionNeeded);
    if (ussdMenuOpen) ussdField->SetFocus();
}

// Sends a code, or an answer to an open menu when answer is true; empty text sends nothing. An
// invalid argument leaves the menu and the field as they were so the user can correct the input;
// any other failure closes the menu.
void FrameMessages::RunUssd(const std::string& text, bool answer) {
    AppLibrary* library = TheAppLibrary();
    if (!library || text.empty()) return;
    UssdReply reply;
    std::memset(&reply, 0, sizeof reply);
    KtResult result;
    {
        wxBusyCursor busy;
        result = answer ? library->AnswerUssd(text.c_str(), &reply)
                        : library->SendUssd(text.c_str(), &reply);
    }
    if (result == KtErrorInvalidArgument) {
        ussdReply->SetValue(answer ? kAnswerNotGsm : "A USSD code has only digits, * and #.");
        return;
    }
    if (result < 0) {
        ussdReply->SetValue(Failure("The request failed.", result));
        SetUssdMenu(false);
        return;
    }
    ussdField->Clear();
    // The text is ended at KtUssdMaxText before it is read as a string.
    reply.text[KtUssdMaxText] = '\0';
    ShowUssd(FromLibraryText(reply.text), reply.status);
}

void FrameMessages::OnUssd(wxCommandEvent&) {
    // Only an answer to an open menu is checked here: locale first, then the answer check. A code
    // with the menu closed goes straight to the library, which refuses non-digit codes as an
    // invalid argument.
    const wxString typed = ussdField->GetValue().Trim().Trim(false);
    if (ussdMenuOpen && !typed.empty()) {
        const UssdAnswerCheck check = FitsLibraryText(typed)
                                          ? CheckUssdAnswerText(ToLibraryText(typed))
                                          : UssdAnswerCheck::NotGsm;
        if (check != UssdAnswerCheck::Fits) {
            ussdReply->SetValue(check == UssdAnswerCheck::TooLong     ? kAnswerTooLong
                                : check == UssdAnswerCheck::Forbidden ? kAnswerForbidden
                                                                      : kAnswerNotGsm);
            return;
        }
    }
    RunUssd(ToLibraryText(typed), ussdMenuOpen);
}

void FrameMessages::OnBalance(wxCommandEvent&) {
    // balanceCode is set only by the constructor's background lookup, which is also what enables
    // this button.
    RunUssd(balanceCode, false);
}

// The menu is closed here whatever CancelUssd returns.
void FrameMessages::OnUssdCancel(wxCommandEvent&) {
    AppLibrary* library = TheAppLibrary();
    if (library) library->CancelUssd();
    SetUssdMenu(false);
    ussdReply->SetValue("Session ended.");
}
