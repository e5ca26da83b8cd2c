// SPDX-License-Identifier: LGPL-2.1-or-later
// Kite: the types of the public interface (records, notification numbers,
// callbacks). Every layer of the library may use them; the functions that
// hand them out are declared in kite/kite.h.
//
// C and C++: plain enums, macros for the constants, records with a fixed
// layout that the asserts below pin down.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "kite/kite_result.h"

#ifdef __cplusplus
extern "C" {
#define KT_STATIC_ASSERT(condition, message) static_assert(condition, message)
#else
#define KT_STATIC_ASSERT(condition, message) _Static_assert(condition, message)
#endif

// ---- Card-info record (KtGetCardInfo) -----------------------------------------
// Binary and fixed: 2648 bytes of little-endian 32-bit words and ten 260-byte
// port slots.
#define kPwPortSlotCount 10
#define kPwPortSlotSize 260  // a zero-terminated path, at most 259 characters

typedef struct PwCardInfo {
    int32_t size;             // 2648; a caller of PwGetCardInfo must set it
    int32_t cardState;        // PwCardState
    int32_t cardType;         // card-type code, 0x1220 for every detected card
    int32_t cardKind;         // 0
    int32_t platform;         // 2 for a detected card
    int32_t radioCapability;  // 11 for a detected card
    int32_t reserved1;
    uint32_t capabilityFlags;                       // PwCapability bits
    int32_t portPreconfigured;                      // 0: the library applies its serial settings
    char ports[kPwPortSlotCount][kPwPortSlotSize];  // indexed by PwPortSlot
    uint8_t reserved[12];
} PwCardInfo;

#define kPwCardInfoSize ((int32_t)2648)

KT_STATIC_ASSERT(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
                 "the card-info record is little-endian by contract");
KT_STATIC_ASSERT(sizeof(PwCardInfo) == kPwCardInfoSize, "card-info record size");
KT_STATIC_ASSERT(offsetof(PwCardInfo, size) == 0, "card-info record: size");
KT_STATIC_ASSERT(offsetof(PwCardInfo, cardState) == 4, "card-info record: cardState");
KT_STATIC_ASSERT(offsetof(PwCardInfo, cardType) == 8, "card-info record: cardType");
KT_STATIC_ASSERT(offsetof(PwCardInfo, cardKind) == 12, "card-info record: cardKind");
KT_STATIC_ASSERT(offsetof(PwCardInfo, platform) == 16, "card-info record: platform");
KT_STATIC_ASSERT(offsetof(PwCardInfo, radioCapability) == 20, "card-info record: radioCapability");
KT_STATIC_ASSERT(offsetof(PwCardInfo, reserved1) == 24, "card-info record: reserved1");
KT_STATIC_ASSERT(offsetof(PwCardInfo, capabilityFlags) == 28, "card-info record: capabilityFlags");
KT_STATIC_ASSERT(offsetof(PwCardInfo, portPreconfigured) == 32,
                 "card-info record: portPreconfigured");
KT_STATIC_ASSERT(offsetof(PwCardInfo, ports) == 36, "card-info record: ports");
KT_STATIC_ASSERT(offsetof(PwCardInfo, reserved) == 2636, "card-info record: reserved");

enum PwCardState {
    PwCardStateNone = 0,
    PwCardStatePresent = 3,
    // Accepted as present by PwGetCardInfo; never written by card detection.
    PwCardStatePresentAlternate = 4,
};

// Which slot of ports holds which role. Slots 3, 4, 5, 8 and 9 stay empty.
enum PwPortSlot {
    PwPortApplication = 0,  // the AT command port
    PwPortModem = 1,
    PwPortNetwork = 2,  // "vyn0" or a device path
    PwPortDiagnostics = 6,
    PwPortApplication2 = 7,
};

// capabilityFlags bits.
enum PwCapability {
    PwCapPortUsableWhileConnected = 0x001,
    PwCapNetworkRole = 0x002,
    PwCapFlag2 = 0x004,  // never set by card detection
    PwCapDetected = 0x020,
    PwCapSystemSelection = 0x040,
    PwCapModemRole = 0x080,
    PwCapAuthentication = 0x200,  // send authentication settings; ask the extra query
    PwCapApplicationRole = 0x400,
    PwCapApplication2Role = 0x800,
};

// What KtGetCardInfo returns besides a record: 0, or one of these.
enum PwStatus {
    PwSuccess = 0,
    PwErrorNotStarted = 21,
    PwErrorNoCard = 55,
    PwErrorRecordSize = 122,
};

// ---- Network scan (KtScanNetworks) ----------------------------------------------
// One network found by a scan. A scan hands out an array of these in one
// malloc'd block that KtFreeMemory releases.
typedef struct OperatorRecord {
    // MCC and MNC written together, as the card prints them.
    int32_t operatorCode;
    // KtOperatorStatus, as the card gives it.
    int32_t status;
    // Cut to 16 and 8 characters, always terminated.
    char longName[17];
    char shortName[9];
    // KtTechnologyGsm or KtTechnologyUmts. The code's digits with their
    // leading zeros ("00102" where operatorCode is 102) come from
    // KtGetScanEntryDigits.
    int32_t accessTechnology;
} OperatorRecord;

KT_STATIC_ASSERT(sizeof(OperatorRecord) == 40, "OperatorRecord layout changed");

// OperatorRecord::status: the card's own numbers.
enum KtOperatorStatus {
    KtOperatorUnknown = 0,
    KtOperatorAvailable = 1,
    KtOperatorCurrent = 2,
    KtOperatorForbidden = 3,
};

// Radio access technology: OperatorRecord::accessTechnology, the *out of
// KtGetOperatorName and the technology argument of KtSelectNetwork.
enum KtAccessTechnology {
    // KtGetOperatorName: none known (not registered, or the card named
    // none); KtSelectNetwork: the card chooses.
    KtTechnologyNone = 0,
    KtTechnologyGsm = 1,
    KtTechnologyUmts = 2,  // KtSelectNetwork treats every value but 0 and 1 as this
};

// The card's network selection modes (the <mode> of "+COPS"): what
// KtGetNetworkSelectionMode returns and the mode KtSelectNetwork takes.
enum KtNetworkSelectionMode {
    KtNetworkSelectionAutomatic = 0,
    KtNetworkSelectionManual = 1,
    KtNetworkSelectionDeregister = 2,
    // Only reported; KtSelectNetwork refuses it with KtErrorNotAvailable.
    KtNetworkSelectionFormatOnly = 3,
    KtNetworkSelectionManualThenAutomatic = 4,
};

// ---- Signal and bands ----------------------------------------------------------
// KtGetSignalQuality passes on the card's scale ("+CSQ": rssi 0 to 31, bit
// error rate 0 to 7); this value in either means the card cannot tell.
#define KtSignalNotKnown 99

// One bit a frequency band, in the masks of KtGetBandStates and
// KtSetBandStates; KtGetBandState and KtSetBandState take one bit (the
// lowest set one counts). The comments give the card's name of the band.
enum KtBand {
    KtBandEgsm = 0x001,   // "EGSM"
    KtBandDcs = 0x002,    // "DCS"
    KtBandPcs = 0x004,    // "PCS"
    KtBandG850 = 0x008,   // "G850"
    KtBandU2100 = 0x010,  // "U2100"
    KtBandU1900 = 0x020,  // "U1900"
    KtBandU1700 = 0x040,  // "U1700"
    KtBandU17IV = 0x080,  // "U17IV"
    KtBandU850 = 0x100,   // "U850"
    KtBandU800 = 0x200,   // "U800"
    KtBandU900 = 0x400,   // "U900"
    KtBandU17IX = 0x800,  // "U17IX"
};

// Every band bit; KtSetBandStates refuses a mask with a bit above them.
#define KtBandAll 0xFFF

// ---- Short messages ---------------------------------------------------------------
enum SmsKind {
    SmsKindRejected = 0,
    SmsKindDeliver = 1,
    SmsKindSubmit = 3,
    SmsKindOther = 4,
};

enum SmsCoding {
    SmsCoding7bit = 0,
    SmsCoding8bit = 1,
    SmsCodingUcs2 = 2,
};

// SmsRecord::status: where a stored message stands (the card's numbers).
enum SmsStatus {
    SmsStatusReceivedUnread = 0,
    SmsStatusReceivedRead = 1,
    SmsStatusStoredUnsent = 2,
    SmsStatusStoredSent = 3,
};

// A short message as the application sees it: a fixed-size record
// exchanged by the message functions and notification 14.
typedef struct SmsRecord {
    int32_t stored;  // 1 read from the card's storage, 0 delivered directly
    int32_t index;   // storage index in the library's counting
    int32_t kind;    // SmsKind
    // Storage status (SmsStatus): 0 received unread, 1 received read,
    // 2 stored unsent, 3 stored sent; 0 for a directly delivered message.
    int32_t status;
    int32_t messageClass;         // 0 none, 1..4 for classes 0..3
    int32_t coding;               // SmsCoding
    int32_t timestamp;            // service-centre time (kind 1), else 0
    uint8_t validityPeriod;       // outgoing: relative validity period
    char number[22];              // at most 21 characters, terminated
    char serviceCenter[22];       // at most 21 characters, terminated
    char text[161];               // host characters, terminated
    int32_t statusReportRequest;  // outgoing: ask for a status report
} SmsRecord;

// The application and the library share the record's layout.
KT_STATIC_ASSERT(sizeof(SmsRecord) == 240, "SmsRecord layout changed");

// One message of the joined listing: a plain message, or the parts of a
// concatenated message that are stored, in part order. The list is one
// malloc'd block (records, then the indexes and texts they point to) that
// KtFreeMemory releases whole.
typedef struct SmsJoinedMessage {
    SmsRecord record;        // the first part present; its text cut to the field
    int32_t partCount;       // parts the message has: 1 for a plain message
    int32_t partsStored;     // parts present, the length of indexes
    int32_t complete;        // 1 when every part is present
    int32_t reference;       // the parts' reference number; 0 for a plain message
    const int32_t* indexes;  // storage indexes of the parts present, in part order
    const char* text;        // the whole host text of the parts present, terminated
} SmsJoinedMessage;

KT_STATIC_ASSERT(sizeof(SmsJoinedMessage) == 272, "SmsJoinedMessage layout changed");

// The record of notification 15: a status report that the card delivered
// without storing it. The library allocates it with malloc; the receiver of
// the notification owns it and releases it with KtFreeMemory.
// The recipient's characters at most.
#define KtStatusReportMaxRecipient 21

typedef struct StatusReportRecord {
    // The report's service-centre time stamp as a time value, -1 when the
    // PDU carried none that could be read.
    int32_t time;
    // The recipient of the reported message, cut to 21 characters.
    char recipient[KtStatusReportMaxRecipient + 1];
    // The status octet of the report (3GPP TS 23.040 TP-ST).
    uint8_t status;
} StatusReportRecord;

KT_STATIC_ASSERT(sizeof(StatusReportRecord) == 28, "StatusReportRecord layout changed");

// The coding KtSendSmsText chooses itself.
#define KtSmsCodingAuto 3

// ---- States the interface reports ---------------------------------------------
// KtGetDeviceState and the data of notification 0.
enum KtDeviceState {
    KtDeviceNotFound = 0,
    KtDeviceFound = 1,
    KtDeviceInitialized = 2,
};

// Network registration (the card's "+CREG:"/"+CGREG:" codes).
enum KtRegistrationState {
    KtNotRegistered = 0,
    KtRegistered = 1,
    KtRegistering = 2,
    KtRegistrationDenied = 3,
    KtRegistrationUnknown = 4,
    KtRegisteredRoaming = 5,
};

// KtGetConnectionState and notification 1.
enum KtConnectionState {
    KtDisconnected = 0,
    KtConnecting = 1,
    KtConnected = 2,
    KtDisconnecting = 3,
};

// KtGetVoiceState and notification 8.
enum KtVoiceState {
    KtVoiceNotReady = 0,
    KtVoiceDisconnected = 1,
    KtVoiceDialing = 2,
    KtVoiceRinging = 3,
    KtVoiceConnected = 4,
};

// KtGetPinState: what the SIM waits for.
enum KtPinState {
    KtPinUnknown = 0,
    KtPinReady = 1,
    KtSimPin = 2,
    KtSimPuk = 3,
    KtSimPin2 = 4,
    KtSimPuk2 = 5,
    KtPhNetPin = 6,
    KtPhNetPuk = 7,
    KtPhNetSubPin = 8,
    KtPhNetSubPuk = 9,
    KtPhSpPin = 10,
    KtPhSpPuk = 11,
    KtPhCorpPin = 12,
    KtPhCorpPuk = 13,
};

// What KtGetPinState returns when a card of type 0x0B00, or of kind 3 on
// platform 2, reports a SIM failure ("+CME ERROR: 13"): those cards report a
// missing SIM that way. Other cards report one as KtCmeError(10).
#define KtErrorNoSim KtCmeError(900)

// KtGetSimState and notification 9: whether the SIM has finished starting.
enum KtSimState {
    // Not known to be ready: until a set-up finds it ready, again once a PIN
    // or PUK is entered, and while no card is open.
    KtSimUninitialized = 0,
    // The set-up found the SIM started and its messages and phone book ready
    // ("AT_OBLS").
    KtSimInitialized = 1,
};

// KtGetAirInterfaceMode and KtGetPhoneFunctionality: whether the radio is on.
enum KtRadioState {
    KtRadioUndetermined = 0,  // neither (KtGetPhoneFunctionality only)
    KtRadioOn = 1,
    KtRadioOff = 2,
};

// ---- Notifications ----------------------------------------------------------
enum KtEvent {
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

// The kind argument of KtErrorCallback: a failure that happened on its own,
// outside any call of the application. code is a result code; extra is 0
// for both kinds.
enum KtErrorKind {
    // The data connection failed after KtConnect returned: code is
    // KtErrorConnectionLost when the card reports the call failed while it
    // was being set up, or the failure of configuring the host's link once
    // the call was up (the library then disconnects). Notification 1 brings
    // the state KtDisconnected.
    KtErrorKindConnection = 1,
    // A detected card could not be opened: code is KtErrorCardInUse, another
    // program holds its command port. The device state stays
    // KtDeviceNotFound until the card arrives anew.
    KtErrorKindCard = 2,
};

typedef void (*KtEventCallback)(int event, int* data);
typedef void (*KtErrorCallback)(int kind, int code, int extra);
// One finished log line (time stamp included, no newline) with its syslog
// priority: 6 info, 4 warning, 3 error, 5 notice.
typedef void (*KtLogCallback)(int priority, const char* line);

// ---- USSD ---------------------------------------------------------------------
// The network's status of a USSD exchange (the <m> of "+CUSD:").
enum UssdStatus {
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
// The text of a USSD message: 182 GSM characters at most, each up to three
// bytes of host text.
#define KtUssdMaxText 546

typedef struct UssdReply {
    int32_t status;                // UssdStatus, as the network gave it
    int32_t dcs;                   // the data coding scheme as the card gave it, -1 when absent
    int32_t coding;                // 0 GSM 7-bit, 1 8-bit data, 2 UCS2 (as for messages)
    char text[KtUssdMaxText + 1];  // host characters, terminated; empty when none came
} UssdReply;

KT_STATIC_ASSERT(sizeof(UssdReply) == 560, "UssdReply layout changed");

#ifdef __cplusplus
}
#endif
