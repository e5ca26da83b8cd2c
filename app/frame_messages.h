// SPDX-License-Identifier: GPL-2.0-or-later
// The messages window: the card's messages (received and sent, newest
// first, the parts of a long message joined into one) with the whole text
// of the selected one; Reply, New and Delete; a compose box with its
// counter, for text of any length the library sends; the storage's use;
// and a USSD field for balance queries and the operator's menus, answered
// in place. Beside the card's list, the archive of every message kept (the
// user's database): shown with "All kept messages", searched by text and
// number, and "Move off the card" frees the card's storage into it.
// Opened from the main window's menu; one at a time. GUI thread only.
#pragma once

#include <wx/frame.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/app_library.h"
#include "store/message_archive.h"

class wxCheckBox;

class wxButton;
class wxListCtrl;
class wxListEvent;
class wxStaticText;
class wxTextCtrl;

// Window ids of the messages window's controls.
enum MessagesWindowId {
    ID_MESSAGE_LIST = 6100,
    ID_MESSAGE_REPLY,
    ID_MESSAGE_NEW,
    ID_MESSAGE_DELETE,
    ID_MESSAGE_SEND,
    ID_COMPOSE_TEXT,
    ID_USSD_SEND,
    ID_USSD_BALANCE,
    ID_USSD_CANCEL,
    ID_MESSAGE_ARCHIVE,
    ID_MESSAGE_SEARCH,
    ID_MESSAGE_MOVE_OFF,
};

// Keeps a message the card delivered without storing it, whether or not the
// window is open; false (with the sentence) when the archive cannot.
bool KeepDeliveredMessage(const std::string& number, const std::string& text, std::string* problem);

class FrameMessages : public wxFrame {
  public:
    explicit FrameMessages(wxWindow* parent);

    // Reads the card's messages and storage again.
    void ReloadMessages();
    // A message the card delivered without storing it: shown for this session.
    void AddDeliveredMessage(const wxString& number, const wxString& text);
    // A USSD message the network sent on its own.
    void ShowUssd(const wxString& text, int status);

    // What the list shows, in its order (tests): each row's whole message,
    // and the record of its first part.
    const std::vector<JoinedSms>& Rows() const { return messages; }
    const std::vector<SmsRecord>& Messages() const { return records; }
    // The sentence why the archive is not kept, empty while it is.
    const std::string& ArchiveProblem() const { return archiveProblem; }

    wxListCtrl* list;
    wxTextCtrl* fullText;
    wxButton* replyButton;
    wxButton* newButton;
    wxButton* deleteButton;
    wxStaticText* storageText;
    wxTextCtrl* numberField;
    wxTextCtrl* composeText;
    wxStaticText* counterText;
    wxButton* sendButton;
    wxTextCtrl* ussdField;
    wxButton* ussdButton;
    wxButton* balanceButton;
    wxButton* ussdCancelButton;
    wxTextCtrl* ussdReply;
    wxCheckBox* archiveBox;
    wxTextCtrl* searchField;
    wxButton* moveOffButton;

  private:
    void OnSelected(wxListEvent& event);
    void OnReply(wxCommandEvent& event);
    void OnNew(wxCommandEvent& event);
    void OnDelete(wxCommandEvent& event);
    void OnSend(wxCommandEvent& event);
    void OnComposeChanged(wxCommandEvent& event);
    void OnUssd(wxCommandEvent& event);
    void OnBalance(wxCommandEvent& event);
    void OnUssdCancel(wxCommandEvent& event);
    void OnArchiveView(wxCommandEvent& event);
    void OnMoveOff(wxCommandEvent& event);

    void OpenArchive();
    // Runs an archive step; a failure closes the archive with its sentence.
    template <typename Step>
    bool WithArchive(Step step);
    void ShowArchiveRows(const std::vector<JoinedSms>& stored);

    void ShowList();
    void ShowRows();
    int SelectedRow() const;
    bool StillOnCard(AppLibrary& library, const JoinedSms& shown);
    int MaxParts() const;
    void RunUssd(const std::string& text, bool answer);
    void SetUssdMenu(bool open);
    int ShowBox(const wxString& text, long style);

    std::vector<JoinedSms> messages;      // newest first
    std::vector<JoinedSms> delivered;     // delivered directly, this session
    std::vector<JoinedSms> cardMessages;  // the card's, newest first
    std::vector<SmsRecord> records;       // messages' first records, in the same order
    std::vector<std::int64_t> rowIds;     // the archive's ids of the rows, 0 when none
    std::unique_ptr<Database> database;
    std::unique_ptr<MessageArchive> archive;
    std::string archiveProblem;
    bool ussdMenuOpen = false;
    std::string balanceCode;
};
