// SPDX-License-Identifier: LGPL-2.1-or-later
// The messages other threads post to the Communicator.
#pragma once

#include <cstdint>

namespace GSM {

enum CommunicatorMessageId : int {
    // param: event number; data: event data. Calls the event callback.
    WM_NOTIFY_EVENT = 0x8001,
    // param: kind; data: new int[2] {code, extra}, released after the call.
    WM_NOTIFY_ERROR = 0x8002,
    // param: 1 when the driver let go of the port, 0 when the device asked.
    WM_RELEASE_DEVICE = 0x8003,
    // param: context id; data: non-zero when activated.
    WM_PDP_CONTEXT_CHANGED = 0x8005,
    // param: packet-switched registration state reported by the card.
    WM_PS_REGISTRATION = 0x8006,
    WM_QUERY_EDGE_STATE = 0x8007,
    // Raised by the Communicator's own idle tick, never through the queue.
    WM_QUERY_HSDPA_STATE = 0x8008,
};

struct CommunicatorMessage {
    int id;
    int param;
    std::intptr_t data;  // a pointer or an integer
};

}  // namespace GSM
