// SPDX-License-Identifier: LGPL-2.1-or-later
// The meeting point of a USSD request and its reply. The card answers the
// command with OK and sends the network's reply later, as "+CUSD:", which
// the receiver thread handles; a request waiting here takes the reply, and
// a reply nobody waits for becomes a notification.
#pragma once

#include "kite/frame/event.h"
#include "kite/frame/kt_string.h"
#include "kite/frame/mutex.h"

namespace GSM {

// The fields of one "+CUSD:" line, text still in the form the card sent.
struct UssdReport {
    int status = 0;
    int hasText = 0;
    KtString text;
    int dcs = -1;  // -1 when the line carried none
};

class UssdExchange {
  public:
    UssdExchange();
    UssdExchange(const UssdExchange&) = delete;
    UssdExchange& operator=(const UssdExchange&) = delete;

    // Before the request goes out, so a reply that overtakes the command's
    // final result is not lost.
    void Begin();
    // The request gave up (failure or time-out); later replies are
    // notifications.
    void Abandon();
    // Receiver thread: 1 when a waiting request took the report.
    int Offer(const UssdReport& report);
    // Waits until a report was offered, the time ran out or the device goes
    // down; the exchange is over either way. KtErrorAnswerTimeout when
    // nothing came.
    UssdReport Await(int timeoutMs);

  private:
    RecursiveMutex mutex_;
    Event arrived_;
    int waiting_ = 0;
    int received_ = 0;
    UssdReport report_;
};

}  // namespace GSM
