// Kite: the types of the public interface (records, notification numbers,
// callbacks). Every layer of the library may use them; the functions that
// hand them out are declared in kite/kite.h.
#pragma once

#include "kite/frame/result.h"

struct PwCardInfo;        // the 2648-byte card-info record
struct OperatorRecord;    // one entry of a network scan
struct SmsRecord;         // one short message
struct SmsJoinedMessage;  // one message of the joined listing

// The coding KtSendSmsText chooses itself.
constexpr int KtSmsCodingAuto = 3;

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
};

using KtEventCallback = void (*)(int event, int* data);
using KtErrorCallback = void (*)(int kind, int code, int extra);
