// SPDX-License-Identifier: GPL-2.0-or-later
// The application object: options, single-instance guard, standby script,
// main window, library start, power signal; on exit the library's shutdown.
// It is also the one way to reach the main window from any thread
// (PostToFrame).
#pragma once

#include <wx/app.h>

#include <memory>
#include <mutex>

#include "app/power_signal.h"
#include "app/single_instance.h"
#include "kite/frame/sleep_watch.h"

class FrameMain;

class SarvoApp : public wxApp {
  public:
    SarvoApp();
    ~SarvoApp() override;

    bool OnInit() override;
    int OnExit() override;

    // Queues a copy of the event on the main window, from any thread, when
    // there is a main window that has not begun to close and the main loop
    // has not ended; otherwise drops it. Returns whether it was queued.
    bool PostToFrame(wxCommandEvent& event);

    // The running application, or null when it is not a SarvoApp.
    static SarvoApp* Get();

    FrameMain* Frame();
    // Makes the given window the main window (OnInit does this; tests too).
    void AttachFrame(FrameMain* mainWindow);
    // The main window's destructor: from now on there is none.
    void ForgetFrame(FrameMain* mainWindow);

    // Forwarding of SIGPWR to the main window as EVT_STANDBY, one event
    // per delivery, and of SIGTERM, SIGHUP and SIGINT to the end routine
    // (ProgramEnd::EndBySignal: the library's shutdown, then the main loop
    // ends, without asking). OnInit starts it last, OnExit stops it after
    // the library's shutdown.
    bool StartPowerSignalForwarding();
    void StopPowerSignalForwarding();

    // Suspend as logind announces it: before sleep the connection ends as
    // on the standby signal, and only then may the machine sleep. Does
    // nothing without logind on the system bus.
    bool StartSleepWatch();
    void StopSleepWatch();

    // Another start of the program: brings the main window forward (shown,
    // not iconized, raised and given the focus).
    void BringForward();
    // Whether this process's start ended because another copy runs; the
    // program then ends with status 0.
    static bool EndedForRunningCopy();

  private:
    // Starts the library off the window's thread; OnLibraryStarted follows
    // on the window's thread: a failure is shown and ends the program,
    // success starts the power signal and the suspend watch.
    void StartLibrary();
    void OnLibraryStarted(long result);

    // Claims the single running copy. False when another copy runs: it was
    // asked to come forward, and this start ends.
    bool ClaimSingleCopy();

    // The main window; null until OnInit creates it. Guarded by the
    // posting gate, because the library's thread reads it.
    FrameMain* frame;
    bool mainLoopEnded;
    PowerSignalForwarder powerSignal;
    KtSleepWatch sleepWatch;
    // The lock and socket of the single running copy; kept until the end.
    std::unique_ptr<SingleInstance> instance;
};

// Held by PostToFrame while it checks and queues, and by the main window
// while it sets its closing flag or is destroyed, so no event can be queued
// on a window that is closing or gone.
std::mutex& FramePostGate();
