// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/sarvo_app.h"

#include <wx/evtloop.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/app_device_model.h"
#include "app/app_events.h"
#include "app/app_library.h"
#include "app/app_log.h"
#include "app/device_values.h"
#include "app/display_loss.h"
#include "app/frame_main.h"
#include "app/message_box.h"
#include "app/program_end.h"
#include "app/standby_script.h"
#include "app/startup_options.h"
#include "kite/frame/log.h"
#include "kite/kite.h"

namespace {

// What the window library's own start returns when OnInit refuses.
constexpr int kStartFailedStatus = 255;

}  // namespace

std::mutex& FramePostGate() {
    static std::mutex gate;
    return gate;
}

SarvoApp::SarvoApp() : frame(nullptr), mainLoopEnded(false) {}

SarvoApp::~SarvoApp() = default;

SarvoApp* SarvoApp::Get() {
    return dynamic_cast<SarvoApp*>(wxAppConsole::GetInstance());
}

FrameMain* SarvoApp::Frame() {
    std::lock_guard<std::mutex> gate(FramePostGate());
    return frame;
}

void SarvoApp::AttachFrame(FrameMain* mainWindow) {
    std::lock_guard<std::mutex> gate(FramePostGate());
    frame = mainWindow;
}

void SarvoApp::ForgetFrame(FrameMain* mainWindow) {
    std::lock_guard<std::mutex> gate(FramePostGate());
    if (frame == mainWindow) frame = nullptr;
}

bool SarvoApp::OnInit() {
    const wxString programPath = argv[0];
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) arguments.push_back(argv[i].ToStdString());
    const StartupOptions options = ScanStartupOptions(arguments);
    if (options.logging) {
        // The library's switch, and the program's own for its diagnostics.
        KtSetLog(1, nullptr);
        KtSetLogging(true);
        // Hides every argument from the window library's own parser. The
        // count alone is not enough: the parser reads the whole array.
        argc = 1;
        wxWCharBuffer name = programPath.wc_str();
        wchar_t* programOnly[] = {name.data(), nullptr};
        argv.Init(argc, programOnly);
    }
    if (options.printVersion) {
        std::printf("%s\n", kVersionLine);
        return false;
    }

    // One copy per user, by a lock in the user's own directory. The card
    // itself is kept from other programs (kitectl too) by the library's hold
    // on its port; nothing is locked that another user could lock first.
    if (!ClaimSingleCopy()) return false;

    if (!wxApp::OnInit()) return false;
    EndConnectionWhenDisplayIsLost();

    PatchStandbyScript();

    FrameMain* mainWindow = new FrameMain(kAppCaption);
    AttachFrame(mainWindow);
    mainWindow->Show();
    if (instance) instance->Listen([this] { CallAfter([this] { BringForward(); }); });

    StartLibrary();
    return true;
}

void SarvoApp::StartLibrary() {
    // The library's start may wait on the system bus (the repair of what a
    // dead run left in the name service): on the end thread, so the window
    // is drawn and answers meanwhile, and an end asked for meanwhile runs
    // after it, in order.
    ProgramEnd::Request([this] {
        const KtResult result = AppDeviceModel::Initialize();
        CallAfter([this, result] { OnLibraryStarted(result); });
    });
}

void SarvoApp::OnLibraryStarted(long result) {
    if (result < 0) {
        ShowMessageBox(wxString("GSM library could not be initialized!\n(Error code: 0x") +
                           FormatResultCode(result) + ")",
                       kAppCaption, wxOK | wxICON_ERROR, nullptr);
        // The program ends with the status of a start that failed.
        if (wxEventLoopBase* loop = GetMainLoop()) {
            loop->ScheduleExit(kStartFailedStatus);
        } else {
            ExitMainLoop();
        }
        return;
    }
    StartPowerSignalForwarding();
    StartSleepWatch();
}

namespace {

bool gEndedForRunningCopy = false;

}  // namespace

bool SarvoApp::EndedForRunningCopy() {
    return gEndedForRunningCopy;
}

bool SarvoApp::ClaimSingleCopy() {
    instance = std::make_unique<SingleInstance>();
    switch (instance->Claim()) {
        case SingleInstance::Outcome::First:
        case SingleInstance::Outcome::Unchecked:
            return true;
        case SingleInstance::Outcome::OtherRaised:
            AppLogPrintf(
                "Wayfarerlink Connect is already running: its window was brought forward\n");
            break;
        case SingleInstance::Outcome::OtherRunning:
            AppLogPrintf("Wayfarerlink Connect is already running\n");
            break;
    }
    instance.reset();
    gEndedForRunningCopy = true;
    return false;
}

void SarvoApp::BringForward() {
    FrameMain* mainWindow = Frame();
    if (!mainWindow || mainWindow->IsClosing()) return;
    AppLogPrintf("Another start: bringing the window forward\n");
    if (mainWindow->IsIconized()) mainWindow->Iconize(false);
    mainWindow->Show();
    mainWindow->Raise();
}

int SarvoApp::OnExit() {
    // A later start must not be told this copy is still there to answer.
    instance.reset();
    {
        std::lock_guard<std::mutex> gate(FramePostGate());
        mainLoopEnded = true;
    }
    StopSleepWatch();
    // The library first: an end signal that arrives meanwhile must still
    // find its handler rather than end the program halfway.
    ProgramEnd::ShutDownLibrary();
    StopPowerSignalForwarding();
    return 0;
}

bool SarvoApp::StartPowerSignalForwarding() {
    return powerSignal.Start(
        [] {
            wxCommandEvent standby = MakeAppEvent(EVT_STANDBY);
            PostToMainFrame(standby);
        },
        [] { ProgramEnd::EndBySignal(); });
}

void SarvoApp::StopPowerSignalForwarding() {
    powerSignal.Stop();
}

bool SarvoApp::StartSleepWatch() {
    // Runs on the watch's thread and returns only when the connection is
    // down and the host clean: the machine sleeps right after.
    const auto endConnection = [] {
        // The window learns first that this end is the standby's, not the
        // network's, so it does not reconnect before the machine sleeps.
        wxCommandEvent standby = MakeAppEvent(EVT_STANDBY);
        PostToMainFrame(standby);
        ProgramEnd::EndConnection(true);
    };
    const auto afterWake = [] {
        wxCommandEvent resumed = MakeAppEvent(EVT_RESUMED);
        PostToMainFrame(resumed);
    };
    return sleepWatch.Start(kAppCaption, endConnection, afterWake);
}

void SarvoApp::StopSleepWatch() {
    sleepWatch.Stop();
}

bool SarvoApp::PostToFrame(wxCommandEvent& event) {
    std::lock_guard<std::mutex> gate(FramePostGate());
    // Events posted while OnInit still runs are kept: they are handled as
    // soon as the main loop starts. Only the end of the loop drops them.
    if (!frame || mainLoopEnded || frame->IsClosing()) return false;
    wxEvtHandler* handler = frame->GetEventHandler();
    if (!handler) return false;
    handler->AddPendingEvent(event);
    return true;
}
