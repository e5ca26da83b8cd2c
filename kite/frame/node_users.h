// SPDX-License-Identifier: LGPL-2.1-or-later
// Who else has a device node open.
//
// A program that does not use this library takes no hold on the card
// (card_hold.h): a modem prober that opens the command port, perhaps in the
// terminal's exclusive mode, is found only by looking through every
// process's open descriptors. Another user's descriptors are readable only
// with privilege, so an unprivileged look may find nobody even where the
// open of the port is refused.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

struct KtNodeUser {
    pid_t pid = 0;
    // The program's name as the kernel keeps it; "" when it cannot be read.
    std::string program;
    // Its descriptor carries the card's hold: another user of this library.
    bool holdsCard = false;
};

// The processes other than this one with a descriptor on the character
// device that path names (links followed), lowest pid first. Empty when the
// path names no character device.
std::vector<KtNodeUser> KtFindNodeUsers(const std::string& path);

// The sentence that names who has the node: "ModemManager (pid 812) has
// /dev/ttyHS0 open", or "another program has /dev/ttyHS0 open" when nobody
// could be named (user is null).
std::string KtNodeUserSentence(const KtNodeUser* user, const std::string& node);

// Whether a descriptor's information text (/proc/<pid>/fdinfo/<fd>) shows a
// flock lock held through it: a line "lock:\t1: FLOCK  ADVISORY  WRITE ...".
bool KtFdInfoShowsFlock(const std::string& fdinfo);

// The sentence of the last refused open of the command port, kept for
// KtGetPortHolder; an empty text once the port opened.
void KtSetPortHolderSentence(const std::string& sentence);
std::string KtPortHolderSentence();
