// Kite: the types of the public interface (records, notification numbers,
// callbacks). Every layer of the library may use them; the functions that
// hand them out are declared in kite/kite.h.
#pragma once

#include <cstdint>

#include "kite/frame/result.h"

struct PwCardInfo;      // the 2648-byte card-info record
struct OperatorRecord;  // one entry of a network scan
struct SmsRecord;       // one short message

// ---- Notifications ----------------------------------------------------------
enum KtEvent : int {
    EventDeviceState = 0,
    EventConnectionState = 1,
    EventPacketSwitchedState = 2,
    EventEdgeState = 3,
    EventHsdpaState = 4,
    EventSignalQuality = 5,
    EventWcdmaSignalQuality = 6,
    EventVoiceState = 8,
    EventSimState = 9,
    EventMessageStored = 13,
    EventMessageReceived = 14,
    EventStatusReport = 15,
    EventUssdReceived = 16,
};

using KtEventCallback = void (*)(int event, int* data);
using KtErrorCallback = void (*)(int kind, int code, int extra);

// ---- USSD ---------------------------------------------------------------------
// The network's status of a USSD exchange (the <m> of "+CUSD:").
enum UssdStatus : int {
    UssdDone = 0,            // no further action
    UssdActionNeeded = 1,    // a menu: the network waits for an answer
    UssdEndedByNetwork = 2,  // the network ended the session
    UssdOtherClient = 3,     // another local client answered
    UssdNotSupported = 4,    // the operation is not supported
    UssdTimedOut = 5,        // the network timed out
};

// A USSD message from the network: the reply to a code or an answer, or
// (notification 16) one that arrived on its own. Notification 16's record
// is allocated by the library and released with KtFreeMemory.
struct UssdReply {
    // 182 GSM characters at most, each up to three bytes of host text.
    static constexpr int kMaxText = 546;

    std::int32_t status;      // UssdStatus, as the network gave it
    std::int32_t dcs;         // the data coding scheme as the card gave it, -1 when absent
    std::int32_t coding;      // 0 GSM 7-bit, 1 8-bit data, 2 UCS2 (as for messages)
    char text[kMaxText + 1];  // host characters, terminated; empty when none came
};
