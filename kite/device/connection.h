// SPDX-License-Identifier: LGPL-2.1-or-later
// GSM::Connection: the kinds of data connection a device can own.
//
// A data connection turns the card's packet data call into a working IP
// link on the host. It is a Thread by heritage; the one concrete kind never
// starts it, so every operation runs on the thread that calls it.
//
// The device owns this interface; the connection layer above implements it
// (kite/connection/ndis_connection.h).
#pragma once

#include "kite/frame/result.h"
#include "kite/frame/thread.h"

namespace GSM {

class Connection : public Thread {
  public:
    // Called when the device opens a card.
    virtual KtResult Init() = 0;
    // Called when the device shuts down; ends a connection that is up.
    virtual void Exit(int disconnectFirst) = 0;
    virtual KtResult Connect(const char* apn, const char* user, const char* password) = 0;
    virtual KtResult ExtOperationA(void* p, int a, int b, int c, int d) = 0;
    virtual KtResult Disconnect() = 0;
    virtual KtResult ExtOperationB(void* p, int a, int b) = 0;
    virtual KtResult ExtOperationC(void* p) = 0;

    // Reactions to the card, on the Communicator thread.
    virtual void WanCallStateChanged(int call, int state) = 0;
    virtual void PdpContextChanged(int context, int activated) = 0;
};

}  // namespace GSM
