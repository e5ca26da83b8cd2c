// SPDX-License-Identifier: LGPL-2.1-or-later
// The card belongs to one process at a time. Two programs on one command
// port read each other's answers, and one's start would repair what the
// other's live connection installed.
//
// The hold is an exclusive flock on the command port's node, taken on the
// descriptor the port is used through and kept until it is closed. A short
// hold (KtNodeHold) is taken the same way by code that must know no other
// process has the card, such as the repair of what a dead run left behind.
#pragma once

#include <string>

#include "kite/frame/result.h"

// Takes the hold on an open descriptor of the node without waiting.
// KtSuccess, KtErrorCardInUse when another open of the node holds it, or
// the failure of flock as a result code.
KtResult KtHoldNode(int fd);

class KtNodeHold {
  public:
    KtNodeHold() = default;
    ~KtNodeHold();
    KtNodeHold(const KtNodeHold&) = delete;
    KtNodeHold& operator=(const KtNodeHold&) = delete;

    // Opens the node (without becoming its controlling terminal and without
    // waiting for a carrier) and takes the hold. The result as KtHoldNode's,
    // or the failure of open.
    KtResult Take(const std::string& path);
    // The held descriptor, -1 when there is no hold.
    int Descriptor() const { return fd_; }

  private:
    int fd_ = -1;
};
