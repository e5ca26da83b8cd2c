// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/display_loss.h"

#include <X11/Xlib.h>
#include <unistd.h>

#include "app/program_end.h"

namespace {

// Xlib ends the process if this returns; nothing of the windows is usable
// any more, but the modem library needs none of them. Its shutdown runs on
// the end thread, not inside Xlib's handler, and is waited for (bounded).
int OnDisplayLost(Display*) {
    ProgramEnd::ShutDownLibrary();
    _exit(1);
}

}  // namespace

void EndConnectionWhenDisplayIsLost() {
    XSetIOErrorHandler(&OnDisplayLost);
}
