// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/frame_main.h"

#include <wx/icon.h>
#include <wx/menu.h>

#include <cstring>
#include <memory>
#include <mutex>

#include "app/apn_suggestion.h"
#include "app/app_device_model.h"
#include "app/app_events.h"
#include "app/app_library.h"
#include "app/app_log.h"
#include "app/app_settings.h"
#include "app/desktop_notifier.h"
#include "app/device_values.h"
#include "app/frame_messages.h"
#include "app/images.h"
#include "app/main_window_menu.h"
#include "app/message_box.h"
#include "app/panel_main.h"
#include "app/program_end.h"
#include "app/sarvo_app.h"

using namespace ModemState;

namespace {

// Shown by OnClose only for a close that can be vetoed while the connection state is anything but
// Disconnected; any answer other than Yes vetoes the close.
const char kCloseQuestion[] =
    "The active data connection is going to be closed.\n\nDo you really want to proceed?";
const char kSimBlocked[] =
    "Your SIM card is blocked!\nPlease use your PUK code to unlock it in your mobile phone.";
const char kNoSim[] = "\nThere is no SIM card inserted.";
// The card's CME error 10: SIM not inserted. Cards that have no such
// answer report a missing SIM as KtErrorNoSim.
constexpr KtResult kSimNotInserted = KtCmeError(10);
// OnCheckPin tests this before its general result < 0 check, so a missing SIM gets the plain
// warning rather than the error box with a code.
bool SimMissing(KtResult result) {
    return result == kSimNotInserted || result == KtErrorNoSim;
}
// Length handed to GetPdpContext. Its last byte is overwritten with a terminator afterwards, so at
// most 254 characters of an APN are kept.
constexpr unsigned kApnBufferSize = 255;

// Box styles: the error box is used for failures that carry a result code, the warning box for SIM
// states the user must act on.
constexpr long kErrorBox = wxOK | wxICON_ERROR;
constexpr long kWarningBox = wxOK | wxICON_EXCLAMATION;

// The box's text, with the sentence that says what to do when the failure
// is one of the host's setup.
wxString Failure(const char* text, long code) {
    // With no library loaded the advice sentence is skipped. For "Connection failed!" and an empty
    // sentence the box reads "Connection failed!" followed by a line with "(Error=0x" and the code
    // as FormatResultCode writes it.
    AppLibrary* library = TheAppLibrary();
    const std::string sentence =
        library ? library->FailureSentence(static_cast<KtResult>(code)) : std::string();
    const wxString advice = sentence.empty() ? wxString() : "\n" + wxString::FromUTF8(sentence);
    return wxString(text) + advice + "\n(Error=0x" + FormatResultCode(code) + ")";
}

// Null for an empty text: the library then connects without credentials.
const char* OrNull(const std::string& text) {
    // The pointer is into the string itself, so it is only usable while that string lives; in
    // StartConnect the local settings outlive the Connect call.
    return text.empty() ? nullptr : text.c_str();
}

// A desktop notification, and a log line once it has been tried (whether
// or not there is a service to show it).
void TryNotification(const std::string& summary, const std::string& body,
                     std::function<void()> onClick = nullptr) {
    // The click handler is moved into the notifier; the log line follows the call either way.
    ShowDesktopNotification(summary, body, std::move(onClick));
    AppLogPrintf("Notification tried: %s\n", summary.c_str());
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
    EVT_MENU(ID_MENU_MESSAGES, FrameMain::OnMessagesEntry)
    EVT_COMMAND(wxID_ANY, EVT_RESUMED, FrameMain::OnResumed)
    EVT_CLOSE(FrameMain::OnClose)
    EVT_CONTEXT_MENU(FrameMain::OnContextMenu)
    EVT_MENU(ID_MENU_DETAILS, FrameMain::OnMenuDetails)
    EVT_MENU(ID_MENU_SETTINGS, FrameMain::OnSettings)
wxEND_EVENT_TABLE()
    // clang-format on

    FrameMain::FrameMain(const wxString& title)
    : wxFrame(nullptr, wxID_ANY, title, wxDefaultPosition, wxSize(330, 91),
              wxCAPTION | wxSYSTEM_MENU | wxMINIMIZE_BOX | wxCLOSE_BOX | wxCLIP_CHILDREN, "frame"),
      panel(nullptr),
      closing(false),
      reconnect([this] { ReconnectDue(); },
                [this](int secondsLeft) { ShowReconnectCountdown(secondsLeft); }) {
    // The icon and PanelMain are set up here. The reconnect timer's callbacks, bound in the
    // initialiser list, capture this and call ReconnectDue when a wait ends and
    // ShowReconnectCountdown with the seconds left.
    SetIcon(wxIcon(kIconXpm));
    panel = new PanelMain(this);
    SetAcceleratorTable(MainWindowShortcuts());
}

FrameMain::~FrameMain() {
    // The application object is asked to forget this frame only if it still exists.
    if (SarvoApp* app = SarvoApp::Get()) app->ForgetFrame(this);
}

int FrameMain::ShowBox(const wxString& text, long style) {
    // Returns the button the user pressed, e.g. wxYES, which OnConnect and OnClose compare
    // against.
    return ShowMessageBox(text, kAppCaption, style, this);
}

// ---- Buttons ------------------------------------------------------------------

void FrameMain::OnConnect(wxCommandEvent&) {
    // The connect button has three meanings: during a reconnect wait it only cancels the wait,
    // while connecting or connected it disconnects, and only from Disconnected does it ask the
    // policy whether to connect.
    AppLibrary* library = TheAppLibrary();
    if (!library) return;
    if (reconnect.Waiting()) {
        // Disconnect during the wait before a reconnect ends the reconnecting.
        Follow(policy.UserDisconnects());
        return;
    }
    if (AppDeviceModel::GetConnectionState() != Disconnected) {
        // Progress shows through the following connection-state events.
        Follow(policy.UserDisconnects());
        library->Disconnect();
        return;
    }
    // The policy may first want the user's answer about roaming; that answer goes back through
    // RoamingAnswered and its decision replaces the first one.
    PolicyDecision decision = Follow(policy.UserConnects(AppSettings::Current(), Roaming()));
    if (decision.action == PolicyAction::AskAboutRoaming) {
        const wxString question =
            wxString::Format("You are roaming on %s. Connect anyway?",
                             FromLibraryText(AppDeviceModel::Snapshot().operatorName));
        const bool yes = ShowBox(question, wxYES_NO | wxICON_EXCLAMATION) == wxYES;
        decision = Follow(policy.RoamingAnswered(yes));
    }
    // Every other action, such as a wait or a stop, has already been carried out by Follow.
    if (decision.action == PolicyAction::ConnectNow) StartConnect(false);
}

void FrameMain::ReconnectDue() {
    // Passing true to StartConnect keeps the APN suggestion dialog away from automatic attempts.
    if (Follow(policy.WaitOver(AppSettings::Current(), Roaming())).action ==
        PolicyAction::ConnectNow) {
        StartConnect(true);
    }
}

bool FrameMain::Roaming() const {
    // Only RegisteredRoaming counts; being registered at home or not registered at all is not
    // roaming.
    return AppDeviceModel::Snapshot().registrationState == RegisteredRoaming;
}

PolicyDecision FrameMain::Follow(const PolicyDecision& decision) {
    // Every decision passes through here, so logging and timer handling live in one place; the
    // decision is returned unchanged so callers can test its action and showFailure.
    const std::string line = PolicyLine(decision);
    if (!line.empty()) AppLogLine(line.c_str());
    if (decision.action == PolicyAction::Wait) {
        AppLogPrintf("Reconnecting in %d s\n", decision.waitSeconds);
        // Stopping first replaces a running countdown instead of leaving it beside the new one.
        reconnect.Stop();
        reconnect.Start(decision.waitSeconds);
    } else if (decision.action == PolicyAction::Stop) {
        StopReconnecting();
    }
    return decision;
}

void FrameMain::StartConnect(bool automatic) {
    AppLibrary* library = TheAppLibrary();
    // Neither a missing library nor a state other than Disconnected is reported to the policy; the
    // attempt simply does not happen.
    if (!library || AppDeviceModel::GetConnectionState() != Disconnected) return;
    // A local copy: suggested credentials below go into this attempt only, not into the stored
    // settings.
    ConnectionSettings settings = AppSettings::Current();
    if (apn.empty() && !automatic) {
        // A new user may not know the APN: offer what the providers'
        // database lists. Nothing found connects as before, with the
        // card's own empty context.
        ApnSuggestion chosen;
        wxString why;
        switch (SuggestApn(this, &chosen, &why)) {
            case SuggestionOutcome::Cancelled:
                return;
            case SuggestionOutcome::Chosen:
                // Stored in the member, so later attempts reuse it and the suggestion dialog is
                // not offered again while apn is non-empty.
                apn = wxString::FromUTF8(chosen.apn);
                // Suggested credentials are used only when the user has set neither a user name
                // nor a password.
                if (settings.user.empty() && settings.password.empty()) {
                    settings.user = chosen.user;
                    settings.password = chosen.password;
                }
                break;
            case SuggestionOutcome::NoneFound:
                AppLogLine(NoSuggestionText(why).utf8_str());
                break;
        }
    }
    // The policy learns of the attempt, and whether it is automatic, before the library is called.
    policy.AttemptStarts(automatic);
    const KtResult result = library->Connect(ToLibraryText(apn).c_str(), OrNull(settings.user),
                                             OrNull(settings.password));
    // A non-negative result means the library took the attempt; progress then arrives as
    // connection-state events.
    if (result >= 0) return;
    // No state change follows a refused attempt.
    if (Follow(policy.AttemptRefused(result)).showFailure) {
        ShowBox(Failure("Connection failed!", result), kErrorBox);
    }
}

void FrameMain::ShowReconnectCountdown(int secondsLeft) {
    if (!panel) return;
    panel->SetReconnectPending(true);
    // Each tick replaces the status text and marks the panel as pending, which the connect button
    // reflects.
    panel->SetStatusText(wxString::Format("Reconnecting in %d s", secondsLeft).c_str());
    panel->UpdateConnectButton();
}

void FrameMain::StopReconnecting() {
    // The log line is written only when a wait was actually running.
    if (reconnect.Waiting()) AppLogLine("Reconnecting stopped");
    reconnect.Stop();
    if (!panel) return;
    // Clearing the pending flag before UpdateStatusText lets the real connection state replace the
    // countdown text.
    panel->SetReconnectPending(false);
    panel->UpdateStatusText();
    panel->UpdateConnectButton();
}

void FrameMain::OnResumed(wxCommandEvent&) {
    ResumeAfterSleep();
}

void FrameMain::ResumeAfterSleep() {
    Follow(policy.Resumed(AppSettings::Current()));
}

long long FrameMain::ConnectedSeconds() const {
    // Any state but Connected gives 0. connectedSince is set when OnConnectionStateChanged sees
    // the change to Connected, so 90 seconds later this returns 90.
    if (AppDeviceModel::GetConnectionState() != Connected) return 0;
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() -
                                                            connectedSince)
        .count();
}

void FrameMain::ShowDetails() {
    // The weak reference is null once the window is destroyed, so a closed details window is built
    // anew and an open one is shown and raised.
    if (!detailsWindow) detailsWindow = new FrameDetails(this);
    detailsWindow->Show();
    detailsWindow->Raise();
}

void FrameMain::OnContextMenu(wxContextMenuEvent&) {
    // The menu is destroyed when this handler returns, after PopupMenu has returned.
    std::unique_ptr<wxMenu> menu(BuildMainWindowMenu());
    PopupMenu(menu.get());
}

void FrameMain::OnMenuDetails(wxCommandEvent&) {
    ShowDetails();
}

void FrameMain::OnSettings(wxCommandEvent&) {
    // The dialog receives the APN when it is created; an already open dialog is shown again as it
    // is.
    if (!settingsDialog) settingsDialog = new DlgSettings(this, apn);
    settingsDialog->Show();
}

void FrameMain::OnCloseButton(wxCommandEvent&) {
    // Close(false) sends a close event that can be vetoed, so OnClose may still ask the user.
    Close(false);
}

// ---- Library notifications ----------------------------------------------------

void FrameMain::OnDeviceStateChanged(wxCommandEvent&) {
    if (panel) {
        panel->UpdateStatusText();
        panel->UpdateSettingsButton();
    }
    // The status text and settings button follow every device state; the policy and the dialogs
    // are touched only for states up to Found.
    if (AppDeviceModel::GetDeviceState() > Found) return;
    Follow(policy.CardGone());
    // The card is gone: nothing the dialogs offer can work any more. The
    // settings dialog goes first, then the PIN dialog.
    if (settingsDialog && !settingsDialog->IsBeingDeleted()) settingsDialog->Close(false);
    // A dialog already being deleted is not closed a second time.
    if (pinDialog && !pinDialog->IsBeingDeleted()) pinDialog->Close(false);
}

void FrameMain::OnRegistrationChanged(wxCommandEvent&) {
    if (!panel) return;
    // During a reconnect wait the countdown keeps the status line; only the connect button is
    // refreshed.
    if (!reconnect.Waiting()) panel->UpdateStatusText();
    panel->UpdateConnectButton();
    const DeviceSnapshot device = AppDeviceModel::Snapshot();
    // The policy gets whether the card is initialised and registered, whether it is roaming, and
    // whether nothing is connected; ConnectNow starts an automatic attempt.
    const PolicyDecision decision = Follow(policy.RegistrationChanged(
        AppSettings::Current(), device.deviceState >= Initialized && device.IsRegistered(),
        device.registrationState == RegisteredRoaming, device.connectionState == Disconnected));
    if (decision.action == PolicyAction::ConnectNow) StartConnect(true);
}

void FrameMain::OnConnectionStateChanged(wxCommandEvent&) {
    const int state = AppDeviceModel::GetConnectionState();
    const int previous = lastConnectionState;
    // The previous state is kept so the transitions below are acted on once; a repeated event with
    // the same state leaves the clock and the policy alone.
    lastConnectionState = state;
    if (reconnect.Waiting()) {
        // The states a refused automatic attempt went through arrive after
        // the next wait began; the countdown stays on the status line.
        if (settingsDialog) settingsDialog->RefreshConnectionState();
        return;
    }
    if (state == Connected && previous != Connected) {
        // Set only on the change to Connected, so repeated Connected events do not restart the
        // elapsed time.
        connectedSince = std::chrono::steady_clock::now();
        Follow(policy.ConnectionUp());
    }
    // Stays default-constructed unless the connection has just ended.
    PolicyDecision decision;
    if (state == Disconnected && previous != Disconnected) {
        decision = policy.ConnectionEnded(AppSettings::Current(), Roaming());
    }
    if (panel) {
        panel->SetReconnectPending(false);
        panel->UpdateStatusText();
        panel->UpdateConnectButton();
    }
    // Followed only after the panel was reset above, so a wait it starts or a stop acts on a panel
    // that already shows the new state instead of being overwritten by it.
    Follow(decision);
    if (settingsDialog) settingsDialog->RefreshConnectionState();
}

void FrameMain::OnSignalQualityChanged(wxCommandEvent&) {
    if (panel) panel->UpdateSignalBitmap();
}

void FrameMain::OnCheckPin(wxCommandEvent&) {
    AppLibrary* library = TheAppLibrary();
    // The PIN state can only be read from an initialised card.
    if (!library || AppDeviceModel::GetDeviceState() < Initialized) return;
    int pinState = 0;
    // pinState keeps 0 unless the library writes it; a state that is neither SimPin nor SimPuk
    // shows nothing.
    const KtResult result = library->GetPinState(&pinState);
    if (SimMissing(result)) {
        ShowBox(kNoSim, kWarningBox);
        return;
    }
    if (result < 0) {
        ShowBox(Failure("Failure during checking the PIN state!", result), kErrorBox);
        return;
    }
    if (pinState == SimPin) {
        TryNotification("PIN needed", "Enter the SIM card's PIN to use the card.");
        // The weak reference now tracks this dialog; OnPinDialogClosed takes care that an older
        // dialog's closing does not clear it.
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
    // Reads context 1 into the zeroed buffer.
    const KtResult result = library->GetPdpContext(1, buffer, kApnBufferSize);
    if (result < 0) {
        ShowBox(Failure("Failure during querying the current APN!", result), kErrorBox);
        return;
    }
    // Forces termination in case the library filled the whole buffer.
    buffer[kApnBufferSize - 1] = '\0';
    apn = FromLibraryText(buffer);
}

void FrameMain::OnConnectionError(wxCommandEvent& event) {
    const long code = event.GetExtraLong();
    // Only a lost connection gets a desktop notification; every code goes to the policy.
    if (code == KtErrorConnectionLost) {
        TryNotification("Connection lost", "The network ended the data connection.");
    }
    // An automatic attempt that fails waits for the next one without a box.
    if (Follow(policy.ConnectionError(code)).showFailure) {
        ShowBox(Failure("Connection failed!", code), kErrorBox);
    }
}

void FrameMain::OnNetworkStatusChanged(wxCommandEvent&) {
    if (panel) panel->UpdateTechnologyLabel();
}

void FrameMain::OnDeviceInitFailed(wxCommandEvent& event) {
    // A non-empty event string names the program holding the port; otherwise the event's extra
    // long is the failure code.
    const wxString holder = event.GetString();
    if (!holder.empty()) {
        // Another program has the card's port: say who, and that the card
        // is taken up once it lets go. The status line keeps the sentence.
        AppLogPrintf("Card in use: %s\n", holder.ToStdString(wxConvUTF8).c_str());
        if (panel) panel->SetStatusText(holder.ToStdString(wxConvUTF8).c_str());
        ShowBox("The card is in use by another program:\n" + holder +
                    ".\nIt is taken up as soon as that program lets go of it.",
                kErrorBox);
        return;
    }
    ShowBox(Failure("Device initialization failed!", event.GetExtraLong()), kErrorBox);
    // Stays until the next status update.
    if (panel) panel->SetStatusText("Failed to initalize the card");
}

// ---- The messages window ----------------------------------------------

void FrameMain::OnMessagesEntry(wxCommandEvent&) {
    OpenMessages();
}

void FrameMain::OpenMessages() {
    if (!messagesWindow) messagesWindow = new FrameMessages(this);
    messagesWindow->Show();
    messagesWindow->Raise();
}

void FrameMain::NotifyMessage(const wxString& number, const wxString& text) {
    // The weak reference makes a click on the notification after this frame is destroyed do
    // nothing.
    wxWeakRef<FrameMain> self(this);
    TryNotification(("New message from " + number).ToStdString(wxConvUTF8),
                    text.ToStdString(wxConvUTF8), [self] {
                        if (self) self->OpenMessages();
                    });
}

void FrameMain::OnMessagesChanged(wxCommandEvent& event) {
    if (messagesWindow) messagesWindow->ReloadMessages();
    AppLibrary* library = TheAppLibrary();
    SmsRecord record;
    // Zeroed so the text fields start out terminated whatever the library writes.
    std::memset(&record, 0, sizeof record);
    // The event's extra long is the message's index. When there is no library or the read fails,
    // the notification names "the network" with an empty body.
    if (library && library->ReadSmsMessage(static_cast<int>(event.GetExtraLong()), &record) >= 0) {
        // The last byte of each field is forced to a terminator before the text is converted.
        record.number[sizeof record.number - 1] = '\0';
        record.text[sizeof record.text - 1] = '\0';
        NotifyMessage(FromLibraryText(record.number), FromLibraryText(record.text));
    } else {
        NotifyMessage("the network", "");
    }
}

void FrameMain::OnMessageDelivered(wxCommandEvent& event) {
    // The event string is the number and the text joined by a newline; without a newline the whole
    // string is taken as the number and the text is empty.
    const wxString both = event.GetString();
    // Kept whether or not the messages window is open.
    std::string problem;
    // A failure to store is only logged; the window and the notification still get the message.
    if (!KeepDeliveredMessage(ToLibraryText(both.BeforeFirst('\n')),
                              ToLibraryText(both.AfterFirst('\n')), &problem)) {
        AppLogLine(problem.c_str());
    }
    if (messagesWindow) {
        messagesWindow->AddDeliveredMessage(both.BeforeFirst('\n'), both.AfterFirst('\n'));
    }
    NotifyMessage(both.BeforeFirst('\n'), both.AfterFirst('\n'));
}

void FrameMain::OnUssdReceived(wxCommandEvent& event) {
    // The number carried with the event goes to the messages window along with the text.
    if (messagesWindow) messagesWindow->ShowUssd(event.GetString(), event.GetInt());
    TryNotification("Message from the network", event.GetString().ToStdString(wxConvUTF8));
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
    // The policy hears of the sleep before the connection is ended, and ResumeAfterSleep asks it
    // again on waking.
    Follow(policy.Sleeping());
    ProgramEnd::EndConnection(false);
}

void FrameMain::OnClose(wxCloseEvent& event) {
    // Only a close that can be vetoed asks; a forced close goes on without a question.
    if (event.CanVeto() && AppDeviceModel::GetConnectionState() != Disconnected) {
        if (ShowBox(kCloseQuestion, wxYES_NO | wxICON_EXCLAMATION) != wxYES) {
            event.Veto();
            return;
        }
    }
    {
        // Setting the flag under the posting gate orders it with posts: a post under way finishes
        // first, and later ones see the frame as closing.
        std::lock_guard<std::mutex> gate(FramePostGate());
        closing = true;
    }
    Follow(policy.Closing());
    // The details window holds a pointer to this frame, so it is destroyed here with it.
    if (detailsWindow && !detailsWindow->IsBeingDeleted()) detailsWindow->Destroy();
    // Whatever the state; with nothing connected it simply fails. The end
    // thread does it, as every step of ending; the library's shutdown
    // follows it there once the main loop has ended.
    ProgramEnd::Request([] {
        if (AppLibrary* library = TheAppLibrary()) library->Disconnect();
    });
    // Destroy follows the request; the disconnect itself runs on the end thread.
    Destroy();
}
