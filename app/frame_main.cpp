#include "app/frame_main.h"

#include <wx/icon.h>
#include <wx/menu.h>

#include <cstring>
#include <memory>
#include <mutex>

#include "app/app_device_model.h"
#include "app/app_events.h"
#include "app/app_library.h"
#include "app/desktop_notifier.h"
#include "app/device_values.h"
#include "app/images.h"
#include "app/main_window_menu.h"
#include "app/message_box.h"
#include "app/panel_main.h"
#include "app/sarvo_app.h"

using namespace ModemState;

namespace {

const char kCloseQuestion[] =
    "The active data connection is going to be closed.\n\nDo you really want to proceed?";
const char kSimBlocked[] =
    "Your SIM card is blocked!\nPlease use your PUK code to unlock it in your mobile phone.";
const char kNoSim[] = "\nThere is no SIM card inserted.";
// The card's CME error 10: SIM not inserted.
constexpr KtResult kSimNotInserted = KtCmeError(10);
constexpr unsigned kApnBufferSize = 255;

constexpr long kErrorBox = wxOK | wxICON_ERROR;
constexpr long kWarningBox = wxOK | wxICON_EXCLAMATION;

wxString Failure(const char* text, long code) {
    return wxString(text) + "\n(Error=0x" + FormatResultCode(code) + ")";
}

}  // namespace

// clang-format off
wxBEGIN_EVENT_TABLE(FrameMain, wxFrame)
    EVT_BUTTON(ID_CONNECT, FrameMain::OnConnect)
    EVT_BUTTON(ID_SETTINGS, FrameMain::OnSettings)
    EVT_BUTTON(ID_CLOSE, FrameMain::OnCloseButton)
    EVT_COMMAND(wxID_ANY, EVT_DEVICE_STATE_CHANGED, FrameMain::OnDeviceStateChanged)
    EVT_COMMAND(wxID_ANY, EVT_REGISTRATION_CHANGED, FrameMain::OnRegistrationChanged)
    EVT_COMMAND(wxID_ANY, EVT_CONNECTION_STATE_CHANGED, FrameMain::OnConnectionStateChanged)
    EVT_COMMAND(wxID_ANY, EVT_SIGNAL_QUALITY_CHANGED, FrameMain::OnSignalQualityChanged)
    EVT_COMMAND(wxID_ANY, EVT_CHECK_PIN, FrameMain::OnCheckPin)
    EVT_COMMAND(wxID_ANY, EVT_QUERY_APN, FrameMain::OnQueryApn)
    EVT_COMMAND(wxID_ANY, EVT_CONNECTION_ERROR, FrameMain::OnConnectionError)
    EVT_COMMAND(wxID_ANY, EVT_NETWORK_STATUS_CHANGED, FrameMain::OnNetworkStatusChanged)
    EVT_COMMAND(wxID_ANY, EVT_DEVICE_INIT_FAILED, FrameMain::OnDeviceInitFailed)
    EVT_COMMAND(wxID_ANY, EVT_SETTINGS_CLOSED, FrameMain::OnSettingsClosed)
    EVT_COMMAND(wxID_ANY, EVT_PIN_DIALOG_CLOSED, FrameMain::OnPinDialogClosed)
    EVT_COMMAND(wxID_ANY, EVT_STANDBY, FrameMain::OnStandby)
    EVT_COMMAND(wxID_ANY, EVT_MESSAGES_CHANGED, FrameMain::OnMessagesChanged)
    EVT_COMMAND(wxID_ANY, EVT_MESSAGE_DELIVERED, FrameMain::OnMessageDelivered)
    EVT_COMMAND(wxID_ANY, EVT_USSD_RECEIVED, FrameMain::OnUssdReceived)
    EVT_CONTEXT_MENU(FrameMain::OnContextMenu)
    EVT_MENU(ID_MENU_MESSAGES, FrameMain::OnMessagesEntry)
    EVT_CLOSE(FrameMain::OnClose)
wxEND_EVENT_TABLE()
    // clang-format on

    FrameMain::FrameMain(const wxString& title)
    : wxFrame(nullptr, wxID_ANY, title, wxDefaultPosition, wxSize(330, 91),
              wxCAPTION | wxSYSTEM_MENU | wxMINIMIZE_BOX | wxCLOSE_BOX | wxCLIP_CHILDREN, "frame"),
      panel(nullptr),
      closing(false) {
    SetIcon(wxIcon(kIconXpm));
    panel = new PanelMain(this);
    InstallMainWindowShortcuts(this);
}

FrameMain::~FrameMain() {
    if (SarvoApp* app = SarvoApp::Get()) app->ForgetFrame(this);
}

int FrameMain::ShowBox(const wxString& text, long style) {
    return ShowMessageBox(text, kAppCaption, style, this);
}

// ---- Buttons ------------------------------------------------------------------

void FrameMain::OnConnect(wxCommandEvent&) {
    AppLibrary* library = TheAppLibrary();
    if (!library) return;
    if (AppDeviceModel::GetConnectionState() != Disconnected) {
        // Progress shows through the following connection-state events.
        library->Disconnect();
        return;
    }
    const KtResult result = library->Connect(ToLibraryText(apn).c_str(), nullptr, nullptr);
    if (result < 0) ShowBox(Failure("Connection failed!", result), kErrorBox);
}

void FrameMain::OnSettings(wxCommandEvent&) {
    if (!settingsDialog) settingsDialog = new DlgSettings(this, apn);
    settingsDialog->Show();
}

void FrameMain::OnCloseButton(wxCommandEvent&) {
    Close(false);
}

// ---- Library notifications ----------------------------------------------------

void FrameMain::OnDeviceStateChanged(wxCommandEvent&) {
    if (panel) {
        panel->UpdateStatusText();
        panel->UpdateSettingsButton();
    }
    if (AppDeviceModel::GetDeviceState() > Found) return;
    // The card is gone: nothing the dialogs offer can work any more. The
    // settings dialog goes first, then the PIN dialog.
    if (settingsDialog && !settingsDialog->IsBeingDeleted()) settingsDialog->Close(false);
    if (pinDialog && !pinDialog->IsBeingDeleted()) pinDialog->Close(false);
}

void FrameMain::OnRegistrationChanged(wxCommandEvent&) {
    if (!panel) return;
    panel->UpdateStatusText();
    panel->UpdateConnectButton();
}

void FrameMain::OnConnectionStateChanged(wxCommandEvent&) {
    if (panel) {
        panel->UpdateStatusText();
        panel->UpdateConnectButton();
    }
    if (settingsDialog) settingsDialog->RefreshConnectionState();
}

void FrameMain::OnSignalQualityChanged(wxCommandEvent&) {
    if (panel) panel->UpdateSignalBitmap();
}

void FrameMain::OnCheckPin(wxCommandEvent&) {
    AppLibrary* library = TheAppLibrary();
    if (!library || AppDeviceModel::GetDeviceState() < Initialized) return;
    int pinState = 0;
    const KtResult result = library->GetPinState(&pinState);
    if (result == kSimNotInserted) {
        ShowBox(kNoSim, kWarningBox);
        return;
    }
    if (result < 0) {
        ShowBox(Failure("Failure during checking the PIN state!", result), kErrorBox);
        return;
    }
    if (pinState == SimPin) {
        ShowDesktopNotification("PIN needed", "Enter the SIM card's PIN to use the card.");
        pinDialog = new DlgPin(this);
        pinDialog->Show();
    } else if (pinState == SimPuk) {
        ShowBox(kSimBlocked, kWarningBox);
    }
}

void FrameMain::OnQueryApn(wxCommandEvent&) {
    AppLibrary* library = TheAppLibrary();
    if (!library || AppDeviceModel::GetDeviceState() < Initialized) return;
    char buffer[kApnBufferSize] = {};
    const KtResult result = library->GetPdpContext(1, buffer, kApnBufferSize);
    if (result < 0) {
        ShowBox(Failure("Failure during querying the current APN!", result), kErrorBox);
        return;
    }
    buffer[kApnBufferSize - 1] = '\0';
    apn = FromLibraryText(buffer);
}

void FrameMain::OnConnectionError(wxCommandEvent& event) {
    if (event.GetExtraLong() == KtErrorConnectionLost) {
        ShowDesktopNotification("Connection lost", "The network ended the data connection.");
    }
    ShowBox(Failure("Connection failed!", event.GetExtraLong()), kErrorBox);
}

void FrameMain::OnNetworkStatusChanged(wxCommandEvent&) {
    if (panel) panel->UpdateTechnologyLabel();
}

void FrameMain::OnDeviceInitFailed(wxCommandEvent& event) {
    ShowBox(Failure("Device initialization failed!", event.GetExtraLong()), kErrorBox);
    // Stays until the next status update.
    if (panel) panel->SetStatusText("Failed to initalize the card");
}

// ---- Menu and the messages window ----------------------------------------------

void FrameMain::OnContextMenu(wxContextMenuEvent&) {
    std::unique_ptr<wxMenu> menu(BuildMainWindowMenu());
    PopupMenu(menu.get());
}

void FrameMain::OnMessagesEntry(wxCommandEvent&) {
    OpenMessages();
}

void FrameMain::OpenMessages() {
    if (!messagesWindow) messagesWindow = new FrameMessages(this);
    messagesWindow->Show();
    messagesWindow->Raise();
}

void FrameMain::NotifyMessage(const wxString& number, const wxString& text) {
    wxWeakRef<FrameMain> self(this);
    ShowDesktopNotification(("New message from " + number).ToStdString(wxConvUTF8),
                            text.ToStdString(wxConvUTF8), [self] {
                                if (self) self->OpenMessages();
                            });
}

void FrameMain::OnMessagesChanged(wxCommandEvent& event) {
    if (messagesWindow) messagesWindow->ReloadMessages();
    AppLibrary* library = TheAppLibrary();
    SmsRecord record;
    std::memset(&record, 0, sizeof record);
    if (library && library->ReadSmsMessage(static_cast<int>(event.GetExtraLong()), &record) >= 0) {
        record.number[sizeof record.number - 1] = '\0';
        record.text[sizeof record.text - 1] = '\0';
        NotifyMessage(FromLibraryText(record.number), FromLibraryText(record.text));
    } else {
        NotifyMessage("the network", "");
    }
}

void FrameMain::OnMessageDelivered(wxCommandEvent& event) {
    const wxString both = event.GetString();
    if (messagesWindow) {
        messagesWindow->AddDeliveredMessage(both.BeforeFirst('\n'), both.AfterFirst('\n'));
    }
    NotifyMessage(both.BeforeFirst('\n'), both.AfterFirst('\n'));
}

void FrameMain::OnUssdReceived(wxCommandEvent& event) {
    if (messagesWindow) messagesWindow->ShowUssd(event.GetString(), event.GetInt());
    ShowDesktopNotification("Message from the network", event.GetString().ToStdString(wxConvUTF8));
}

// ---- Dialogs, power signal, closing -------------------------------------------

void FrameMain::OnSettingsClosed(wxCommandEvent& event) {
    // Only the dialog that closed is forgotten (an event without a sender
    // forgets whichever is open).
    wxObject* which = event.GetEventObject();
    if (!which || which == settingsDialog.get()) settingsDialog = nullptr;
}

void FrameMain::OnPinDialogClosed(wxCommandEvent& event) {
    // After a refused PIN the next PIN dialog may already be open when the
    // old one's closing event arrives; that one stays tracked.
    wxObject* which = event.GetEventObject();
    if (!which || which == pinDialog.get()) pinDialog = nullptr;
}

void FrameMain::OnStandby(wxCommandEvent&) {
    AppLibrary* library = TheAppLibrary();
    if (library && AppDeviceModel::GetConnectionState() != Disconnected) library->Disconnect();
}

void FrameMain::OnClose(wxCloseEvent& event) {
    if (event.CanVeto() && AppDeviceModel::GetConnectionState() != Disconnected) {
        if (ShowBox(kCloseQuestion, wxYES_NO | wxICON_EXCLAMATION) != wxYES) {
            event.Veto();
            return;
        }
    }
    {
        std::lock_guard<std::mutex> gate(FramePostGate());
        closing = true;
    }
    // Whatever the state; with nothing connected it simply fails.
    if (AppLibrary* library = TheAppLibrary()) library->Disconnect();
    Destroy();
}
