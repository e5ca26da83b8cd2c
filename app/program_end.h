// SPDX-License-Identifier: GPL-2.0-or-later
// One way to end. The library's shutdown steps (ending the data call,
// taking the interface down, putting the host's name servers back) run on
// one thread, the end thread, one request after the other, whichever path
// asks: Close, an end signal (SIGTERM, SIGHUP at logout, SIGINT), the X
// server going away, or the machine going to sleep. No caller waits longer
// than its bound, and a box left open does not keep the program running
// once the library is shut down.
#pragma once

#include <chrono>
#include <functional>

namespace ProgramEnd {

// Long enough for the library's own time limits on a hanging card.
constexpr std::chrono::milliseconds kBound{20000};

// Queues work on the end thread and returns at once.
void Request(std::function<void()> work);
// Queues work on the end thread and waits until it has run; false when the
// bound passed first (the work still runs, later).
bool Run(std::function<void()> work, std::chrono::milliseconds bound = kBound);

// Ends the data connection, when there is one, on the end thread; waits
// for it (bounded) when asked to.
bool EndConnection(bool wait);
// The library's shutdown on the end thread, waiting for it (bounded).
bool ShutDownLibrary();

// An end signal arrived (any thread but the GUI's): the library shuts down
// (waiting at most bound), then the main loop ends; with a box open the
// process ends at once.
void EndBySignal(std::chrono::milliseconds bound = kBound);

}  // namespace ProgramEnd
