// The messages window: the card's messages (received and sent, newest
// first) with the whole text of the selected one; Reply, New and Delete;
// a compose box with its counter; the storage's use; and a USSD field for
// balance queries and the operator's menus, answered in place. Opened from
// the main window's menu; one at a time. GUI thread only.
#pragma once

#include <wx/frame.h>

#include <string>
#include <vector>

#include "kite/sms/sms_record.h"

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
};

class FrameMessages : public wxFrame {
  public:
    explicit FrameMessages(wxWindow* parent);

    // Reads the card's messages and storage again.
    void ReloadMessages();
    // A message the card delivered without storing it: shown for this session.
    void AddDeliveredMessage(const wxString& number, const wxString& text);
    // A USSD message the network sent on its own.
    void ShowUssd(const wxString& text, int status);

    // What the list shows, in its order (tests).
    const std::vector<SmsRecord>& Messages() const { return messages; }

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

    void ShowList();
    int SelectedRow() const;
    void RunUssd(const std::string& text, bool answer);
    void SetUssdMenu(bool open);
    int ShowBox(const wxString& text, long style);

    std::vector<SmsRecord> messages;   // newest first
    std::vector<SmsRecord> delivered;  // delivered directly, this session
    bool ussdMenuOpen = false;
    std::string balanceCode;
};
