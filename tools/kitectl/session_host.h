// SPDX-License-Identifier: GPL-2.0-or-later
// One local run of kitectl against the card: the library started with the
// event hub as its callbacks, the card awaited, the device set up, and, for
// the commands that keep the card (monitor, connect, a call), the loop that
// waits for their end while serving other kitectl runs (control_channel.h).
#pragma once

#include <functional>
#include <string>

#include "tools/kitectl/control_channel.h"
#include "tools/kitectl/event_hub.h"
#include "tools/kitectl/output.h"

// What Start returns, having printed nothing, when another kitectl holds
// the card and would run the command.
constexpr int kServedElsewhere = -1;

class SessionHost {
  public:
    SessionHost(Output& out, double cardTimeoutSeconds, ControlHandler hostedRun);
    ~SessionHost();
    SessionHost(const SessionHost&) = delete;
    SessionHost& operator=(const SessionHost&) = delete;

    // KtInitialize, wait for the card, KtInitDevice(1, 0) when asked for.
    // Returns an exit status (0 when the card is ready). A card another
    // program holds is waited for (the library takes it up once it is let
    // go) and its holder named when the wait ends; kServedElsewhere when
    // meanwhile servedElsewhere says another kitectl would run the command.
    int Start(bool setUpDevice, const std::function<bool()>& servedElsewhere = {});

    enum class HoldEnd {
        Done,      // the command's condition came true
        Stopped,   // SIGINT, SIGTERM or SIGHUP
        CardGone,  // the card went away
        TimedOut,
    };

    struct HoldOptions {
        std::function<bool()> done;                        // checked after every wake-up
        std::function<void(const LibraryEvent&)> onEvent;  // each notification, in order
        std::function<void()> tick;                        // about ten times a second
        double timeoutSeconds = 0;                         // 0: no limit
        bool survivesCardLoss = false;                     // monitor: wait for the card again
    };

    // Waits, serving other kitectl runs, until one of the ends above.
    HoldEnd Hold(const HoldOptions& options);

  private:
    Output& out_;
    double cardTimeoutSeconds_;
    ControlHandler hostedRun_;
    ControlServer server_;
    bool started_ = false;
};

// Right after the set-up the library still applies what the set-up learnt
// (registration, EDGE, HSDPA) on its own thread; commands that show that
// state wait for it (up to 3 s). Only for a run that set the card up itself.
void LetTheLibrarySettle();

// Polls KtGetConnectionState / KtGetVoiceState ... until a condition holds
// or the time is up; for commands run on behalf of another kitectl, which
// do not own the event queue.
bool WaitFor(const std::function<bool()>& condition, double timeoutSeconds);
