// SPDX-License-Identifier: GPL-2.0-or-later
// The X server going away (the session ended, the server crashed) ends the
// program inside the window library, which would exit without the library's
// shutdown and leave the data connection configured. The handler installed
// here ends the connection first.
#pragma once

// Replaces the X connection's fatal-error handler: it has the end thread
// shut the modem library down (ending a data connection, putting the
// host's name servers back), waits for that at most its bound, then ends
// the process. Call once the display is open.
void EndConnectionWhenDisplayIsLost();
