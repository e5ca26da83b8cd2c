// SPDX-License-Identifier: GPL-2.0-or-later
// Keeping kitectl off a card that someone else is using.
//
// There is one lock: the library's exclusive hold on the card's command
// port node, taken when the port is opened and kept until it is closed.
// Only the card's users may open that node, so nobody else can take the
// lock, and whoever holds it (the window, another kitectl, any program
// with the port open) is named on refusal. A kitectl that keeps the card
// (monitor, connect, a call) runs the commands of the others over its
// control channel; otherwise a run waits for the card to be free.
//
// Nothing else is locked: a lock on a file anyone can read (the driver's
// directory, a program's executable) could be taken by anyone and would
// keep every card user off the card.
#pragma once

#include <string>

// The driver's device directory (with the KITE_ROOT prefix): the card's
// name for the control channel. It is never opened or locked.
std::string CardName();
