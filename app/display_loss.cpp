// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/display_loss.h"

#include <X11/Xlib.h>
#include <unistd.h>

#include "app/app_device_model.h"

namespace {

// Xlib ends the process if this returns; nothing of the windows is usable
// any more, but the modem library needs none of them.
int OnDisplayLost(Display*) {
    AppDeviceModel::Uninitialize();
    _exit(1);
}

}  // namespace

void EndConnectionWhenDisplayIsLost() {
    XSetIOErrorHandler(&OnDisplayLost);
}
