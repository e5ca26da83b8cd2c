// SPDX-License-Identifier: LGPL-2.1-or-later
// Kite: the modem library's public interface.
//
// Plain functions named Kt... that return result codes (0 success, negative
// failure; see kite/kite_result.h for the numbers). Notifications reach the
// application through two callbacks, always on the library's Communicator
// thread, one at a time, in the order the library raised them.
//
// Unless a comment says otherwise a function runs on the caller's thread,
// holds the library's interface lock (so calls from several threads take
// turns) and blocks on one exchange with the card, at most the command's
// time budget: 10 s when nothing else is said. Buffers and records the
// caller passes stay the caller's; every list, record or text the library
// hands out (scans, message lists, the records of notifications 14 and 15,
// KtReadSmsMessageText) is malloc'd and released with KtFreeMemory.
// Texts are in the character set of the process locale (UTF-8 or a
// single-byte set) and are cut only at character boundaries.
//
// A function that talks to the card needs one that is set up (KtInitDevice)
// and, on a card that cannot share its port with a data call, no data call
// under way: else KtErrorNotInitialized, KtErrorDeviceNotAvailable,
// KtErrorDeviceNotReady or KtErrorPortBusy. A null output or a text buffer
// under 2 bytes is KtErrorInvalidArgument. "Busy retry" below: the whole
// call is repeated every second while the card answers busy
// (KtErrorCardBusy), for up to 20 s, then fails with KtErrorBusyTimeout.
#pragma once

#include "kite/kite_types.h"

#ifdef __cplusplus
extern "C" {
#endif

// ---- Lifecycle --------------------------------------------------------------
// KtInitialize starts card detection and the Communicator thread (which calls
// onEvent/onError); KtUninitialize stops them and waits for them (at most
// about 10 s) - never call it from a callback.
KtResult KtInitialize(const void* reserved, KtEventCallback onEvent, KtErrorCallback onError);
KtResult KtUninitialize(void);
// 1 between a successful KtInitialize and KtUninitialize, else 0. Never blocks.
int KtIsInitialized(void);
// Replaces both callbacks of a running library (null: none; a notification
// that finds no event callback is dropped, its record freed by the library).
// Waits for the interface lock, never for the card; always KtSuccess.
KtResult KtSetCallbacks(KtEventCallback onEvent, KtErrorCallback onError);
// Copies card detection's record into *record, whose size the caller sets to
// kPwCardInfoSize. Returns a PwStatus, not a result code: PwSuccess,
// PwErrorNotStarted before KtInitialize, PwErrorRecordSize, PwErrorNoCard.
// No interface lock, no card.
int KtGetCardInfo(PwCardInfo* record);
// Releases a block the library handed out (null is fine). Always KtSuccess.
KtResult KtFreeMemory(void* block);
// Switches the library's log on or off (as the program option -log does).
// Without a callback the lines go to syslog and standard output; with one
// they go only to it, called on whichever library thread logs (the caller's,
// the Communicator's or the receiver's), so it must be thread-safe and must
// not call the library. Never blocks.
KtResult KtSetLog(int on, KtLogCallback callback);

// ---- Who holds the card's port ------------------------------------------------
// The library never shares the command port. When another program has it
// open, the card stays KtDeviceNotFound, the error callback gets
// KtErrorKindCard with KtErrorPortHeld (or KtErrorCardInUse: another program
// using this library), and the card is taken up once the port is let go.
// Copies into buffer (size at least 2) the sentence naming the holder, e.g.
// "ModemManager (pid 812) has /dev/ttyHS0 open", cut to size - 1 and
// terminated: KtSuccess; "" and KtErrorNotAvailable when no holder is known.
// No interface lock, no card; never blocks.
KtResult KtGetPortHolder(char* buffer, int size);

// ---- What to do about a connection the host cannot carry ----------------------
// For KtErrorHelperMissing, KtErrorHelperNotPermitted and
// KtErrorHelperNoCapability (the network helper is missing, the user may not
// run it, or it lacks its capability), copies into buffer the sentence that
// tells the user what to do, e.g. "You are not in the group netdev: ask an
// administrator to add you (adduser $USER netdev) and log in again":
// KtSuccess. "" and KtErrorNotAvailable for any other code;
// KtErrorInvalidArgument for a null buffer or one too small for the whole
// sentence (256 bytes always suffice for the helper's installed path). No
// interface lock, no card; never blocks.
KtResult KtGetConnectProblem(KtResult code, char* buffer, unsigned size);

// ---- Raw command and set-up ---------------------------------------------------
// Sends command (CR LF added) to a detected card, set up or not, and waits up
// to timeoutMs (give a positive budget) for its whole answer; no busy retry.
// On success answer (null, or at least 2 bytes) is zero-filled and gets every
// information line, each ended by CR LF; otherwise the code that ended the
// exchange is returned (KtErrorAtError, KtCmeError(n), KtErrorAnswerTimeout...).
KtResult KtSendAtCommand(const char* command, int timeoutMs, char* answer, unsigned answerSize);
// Sets a detected card up; the device state becomes KtDeviceInitialized
// (notification 0) and the PIN and SIM states are read. first 0: only the
// basic dialect (echo, errors, character set), else also the card's reports
// and capabilities. Sleeps second ms first, then sends commands of 2 to 10 s
// each (a SIM still starting is asked every second, 30 times at most); busy
// retry. Returns at once for a card already set up.
KtResult KtInitDevice(int first, int second);
// "ATE0" and "AT+CMEE=1" (no echo, numbered errors), up to 3 s each; a
// detected card will do. KtErrorPortBusy while a data call holds the port.
KtResult KtEnableExtendedErrorReporting(void);
// Sends the card's "AT_OSPDS" as it is.
KtResult KtExecuteOspds(void);
// The card's report on its last failure ("AT+CEER"), "" when it gives none.
KtResult KtGetExtendedErrorReport(char* buffer, unsigned size);

// ---- Device state and card type -----------------------------------------------
// KtDeviceState; notification 0 tells of changes. No interface lock, no card.
KtResult KtGetDeviceState(int* out);
// 1 when the card reports an antenna level (KtGetAntennaLevel), else 0. From
// the card-info record: no exchange, but a set-up card is needed.
KtResult KtIsAntennaLevelSupported(int* out);
// The same answer as KtIsAntennaLevelSupported.
KtResult KtIsRecentCardType(int* out);
// A number the full set-up derives from the card type: 1, 2 or 3; 0 before
// it or when the card's serial number does not tell. No exchange.
KtResult KtGetRemovabilityType(int* out);
// 1 unless the open card's record has PwCapFlag2, which card detection never
// sets (so 1 without a card too). Returns the flag itself; never blocks.
int KtIsCardFlag2Clear(void);

// ---- Identity -----------------------------------------------------------------
// Each copies one text into the caller's buffer (cleared first), from
// commands of up to 10 s. Serial number: after the comma of "AT+CGSN" (""
// without one); platform-3 cards are asked "AT_OGSN".
KtResult KtGetSerialNumber(char* buffer, unsigned size);
// IMEI: before the comma of "AT+CGSN"; the whole answer on platform-3 cards.
KtResult KtGetImei(char* buffer, unsigned size);
// The rest of the first "+CNUM:" line as the card writes it (label, number,
// type), "" when it lists none; KtErrorNoOwnNumber while the SIM is not ready
// ("AT_OBLS" asked first).
KtResult KtGetOwnNumber(char* buffer, unsigned size);
// "AT_OHWV"; "" on cards without a hardware version.
KtResult KtGetHardwareVersion(char* buffer, unsigned size);
// The first answer line of "AT+CGMR".
KtResult KtGetFirmwareVersion(char* buffer, unsigned size);
// The first answer line of "AT+CGMM"; a 1-byte buffer is accepted (left "").
KtResult KtGetModelName(char* buffer, unsigned size);

// ---- SIM, PIN and locks -------------------------------------------------------
// KtPinState ("AT+CPIN?", up to 8 s). A SIM still starting is asked again
// every second, 30 times at most, then reads KtPinUnknown; some cards give
// KtErrorNoSim. The first unlocked answer also sets message routing (<= 11 s).
KtResult KtGetPinState(int* out);
// Enters the PIN (4 to 8 digits, else KtErrorInvalidArgument), up to 15 s; a
// wrong one is the card's failure (KtCmeError(16)). Once accepted the SIM
// state goes to KtSimUninitialized (notification 9) and message routing is
// set (<= 11 s).
KtResult KtEnterPin(const char* pin);
// The same with the PUK (8 digits) and the new PIN.
KtResult KtEnterPuk(const char* puk, const char* newPin);
// Changes the PIN (both 4 to 8 digits).
KtResult KtChangePin(const char* oldPin, const char* newPin);
// Switches the PIN request at power-on on (enable not 0) or off; pin
// authorises it.
KtResult KtSetPinLock(int enable, const char* pin);
// 1 when the SIM asks for the PIN at power-on, else 0.
KtResult KtGetPinLockState(int* out);
// The attempts left: *first for the PIN, *second for the PUK.
KtResult KtGetPinRetryCounters(int* first, int* second);
// The IMSI. Reads the PIN state first (as KtGetPinState; KtErrorNotAvailable
// unless KtPinReady), then up to 5 attempts half a second apart.
KtResult KtGetImsi(char* buffer, unsigned size);
// The SIM's ICCID digits in reading order (its file 0x2FE2, "AT+CRSM").
KtResult KtGetIccid(char* buffer, unsigned size);
// The card's "AT_OSUDL" as it is.
KtResult KtExecuteOsudl(void);
// The card's "AT_OSRLS": the number it reports, passed on unexamined.
KtResult KtQueryOsrls(int* out);
// KtSimState; notification 9 tells of changes. No interface lock, no card.
KtResult KtGetSimState(int* out);

// ---- Network ------------------------------------------------------------------
// KtScanNetworks blocks up to 180 s (90 s on the newest cards) and retries
// while the port is busy; KtSelectNetwork up to 60 s.
KtResult KtScanNetworks(OperatorRecord** list, unsigned* count);
// The code's digits of entry index of the last scan's list, as the card
// wrote them, leading zeros kept ("00102" where operatorCode is 102), for
// KtSelectNetworkByCode. buffer: at least 8 bytes (7 digits and the end),
// else KtErrorInvalidArgument; it is zero-filled and then gets the digits.
// KtErrorNotAvailable when index is not an entry of the last scan (none
// yet, or the last one failed). The digits stay until the next scan
// begins. Takes the interface lock (a running scan is waited for), never
// talks to the card, needs no initialised library.
KtResult KtGetScanEntryDigits(unsigned index, char* buffer, unsigned size);
// mode: KtNetworkSelectionMode (the code counts unless automatic); the code
// written with at least five digits; technology: KtAccessTechnology. Busy retry.
KtResult KtSelectNetwork(int mode, int operatorCode, int technology);
// The same with the code's digits as a scan gives them (KtGetScanEntryDigits,
// "00102"); KtErrorInvalidArgument unless mode 0 or 1 to 7
// digits. Blocks on the card's answer for at most 60 s.
KtResult KtSelectNetworkByCode(int mode, const char* operatorDigits, int technology);
// The card's KtNetworkSelectionMode ("AT+COPS?"); busy retry.
KtResult KtGetNetworkSelectionMode(int* out);
// The operator's name into buffer and its KtAccessTechnology into *out (either
// may be null); "" and KtTechnologyNone, the card not asked, while not
// packet-registered. Busy retry.
KtResult KtGetOperatorName(char* buffer, unsigned size, int* out);
// rssi into *out, bit error rate into *second (may be null), the card's "+CSQ"
// numbers; 0 and 0 while not packet-registered. Kept from the card's reports:
// only when they are stale is "AT+CSQ" sent, the only time the lock is taken.
KtResult KtGetSignalQuality(int* out, int* second);
// The UMTS antenna level the card reports; 0 while not packet-registered, on
// cards without UMTS and in other cells. Kept from the card's reports; when
// stale, asks the operator's technology (busy retry) and "AT_OEANT".
KtResult KtGetAntennaLevel(int* out);
// 1 when the full set-up found the card's network mode selectable
// (KtSetSystemSelection), else 0. No exchange.
KtResult KtIsSystemSelectionSupported(int* out);
// Sets the card's network mode ("AT_OPSYS=<mode>,2", the card's numbers), up
// to 20 s, busy retry; KtErrorNotSupported where not selectable.
KtResult KtSetSystemSelection(int mode);
// The card's network mode ("AT_OPSYS?", up to 5 s); 0, the card not asked, on
// cards without PwCapSystemSelection. Busy retry.
KtResult KtGetSystemSelection(int* out);
// 1 when attached to the packet service ("AT+CGATT?"), else 0.
KtResult KtGetPacketAttachState(int* out);
// KtRegistrationState for calls and for packet data; no interface lock, no
// card. Only the packet one has a notification (2); roaming on a virtual home
// network reads as KtRegistered there.
KtResult KtGetCircuitSwitchedState(int* out);
KtResult KtGetPacketSwitchedState(int* out);
// 1 while the cell offers EDGE / HSDPA, else 0 (notifications 3 and 4); no
// interface lock, no card. The card reports EDGE; HSDPA is asked about every
// 5 s while the card uses UMTS.
KtResult KtGetEdgeNetworkState(int* out);
KtResult KtGetHsdpaNetworkState(int* out);

// The registered network's code as the digits the card writes, leading
// zeros kept ("00101", "310260") as a number would not. buffer: at least 8
// bytes (7 digits and the end), else KtErrorInvalidArgument; empty while not
// registered. The card's operator format is the long name again afterwards.
KtResult KtGetOperatorCode(char* buffer, unsigned size);

// ---- Bands and radio ----------------------------------------------------------
// KtBand masks: *first the bands the card has, *second those enabled
// ("AT_OPBM?"); busy retry.
KtResult KtGetBandStates(int* first, int* second);
// Enables (state not 0) or disables each band of the mask, one command of up
// to 30 s a band, each with its own busy retry. Stops at the first failure,
// bands done so far staying changed; a bit above KtBandAll is
// KtErrorInvalidArgument on reaching it.
KtResult KtSetBandStates(int bandMask, int state);
// One band (the lowest KtBand bit set): *first 1 when the card has it,
// *second 1 when enabled ("AT_OPBM?"); busy retry.
KtResult KtGetBandState(int band, int* first, int* second);
// Enables (state not 0) or disables one band (the lowest bit set); up to 30 s,
// busy retry.
KtResult KtSetBandState(int band, int state);
// Enables every band the card has ("AT_OPBM=\"ANY\",1"); up to 30 s, busy retry.
KtResult KtEnableAllBands(void);
// Radio on (mode not 0) or off by the card's air-interface switch (5 s to
// read, 5 s to set; KtErrorNotSupported on cards without it), then waits up to
// 30 s for the packet registration to follow, letting the lock go between
// checks. Switching on asks "AT_OBLS" first and skips the wait without a
// ready SIM.
KtResult KtSetAirInterfaceMode(int mode);
// Radio on or off by "AT+CFUN=1" or "AT+CFUN=4" (up to 10 s), then the same wait.
KtResult KtSetPhoneFunctionality(int mode);
// KtRadioOn or KtRadioOff by the air-interface switch (up to 15 s);
// KtErrorNotSupported on cards without it.
KtResult KtGetAirInterfaceMode(int* out);
// KtRadioOn ("+CFUN: 1"), KtRadioOff ("+CFUN: 4") or KtRadioUndetermined; up
// to 5 s.
KtResult KtGetPhoneFunctionality(int* out);

// ---- Packet data ----------------------------------------------------------------
// Defines context contextId (0 to 10) with the APN, up to 100 printable ASCII
// characters without double quotes (KtCheckApnText; else
// KtErrorInvalidArgument).
KtResult KtSetPdpContext(int contextId, const char* apn);
// The APN of context contextId (0 to 10); "" when the card lists none for it.
KtResult KtGetPdpContext(int contextId, char* buffer, unsigned size);
// Starts the data call (after clearing a link an earlier run left on the
// host): on cards with PwCapAuthentication the credentials (used when both
// are given), the APN unless null, then the call, up to 10 s each. Returns in
// KtConnecting; notification 1 brings KtConnected once the host's link is
// set, or a failure reaches the error callback (KtErrorKindConnection).
// KtErrorAlreadyConnected unless KtDisconnected; KtErrorInvalidArgument,
// nothing sent, for an APN or credential its check (KtCheckApnText,
// KtCheckCredentialText) refuses.
KtResult KtConnect(const char* apn, const char* user, const char* password);
// Ends the data call (up to 10 s; also one still being set up while the port
// is otherwise busy) and undoes the host's link set-up: network programs run
// to their end, system-bus calls up to 5 s each. KtErrorNotConnected if none.
KtResult KtDisconnect(void);
// Reserved: each returns KtErrorNotSupported without touching the card.
KtResult KtExtOperationA(void* data, int a, int b, int c, int d);
KtResult KtExtOperationB(void* data, int a, int b);
KtResult KtExtOperationC(void* data);
// KtConnectionState; notification 1 tells of changes. No interface lock, no card.
KtResult KtGetConnectionState(int* out);

// ---- Voice ----------------------------------------------------------------------
// Dials a voice call ("ATD<number>;", up to 5 s); the state becomes
// KtVoiceDialing. number: up to 80 characters of digits, "*", "#", a leading
// "+" and dial modifiers. KtErrorCallInProgress unless KtVoiceDisconnected.
KtResult KtDialCall(const char* number);
// Answers the ringing call ("ATA", up to 3 s): KtVoiceConnected.
// KtErrorNoCall unless KtVoiceRinging.
KtResult KtAnswerCall(void);
// Ends the call dialled, ringing or under way ("ATH", up to 3 s):
// KtVoiceDisconnected. KtErrorNoCall without one.
KtResult KtHangUpCall(void);
// KtVoiceState; notification 8 tells of changes. No interface lock, no card.
KtResult KtGetVoiceState(int* out);
// 1 when the full set-up found the card can carry calls, else 0 (the voice
// functions then give KtErrorVoiceNotSupported). Never blocks.
int KtIsVoiceSupported(void);
// The number of the last call that rang, "" when unknown; cut to size - 1
// bytes. No interface lock, no card.
KtResult KtGetCallerNumber(char* buffer, unsigned size);

// ---- Short messages -------------------------------------------------------------
// Every stored message, one record a part; *list is malloc'd (KtFreeMemory),
// null and 0 when empty or on failure. Blocks up to 20 s for the answer.
KtResult KtListSmsMessages(SmsRecord** list, int* count);
// One stored message into the caller's record (text cut to 160 bytes at a
// character boundary; KtReadSmsMessageText has it whole). Up to 10 s.
KtResult KtReadSmsMessage(int index, SmsRecord* record);
// Stores one part; record->index becomes its storage index. Up to 30 s
// after the data. Text not valid in the locale: KtErrorInvalidArgument.
KtResult KtWriteSmsMessage(SmsRecord* record);
// Sends one part (see KtSendSmsText for longer texts). Up to 30 s after the
// data. Text not valid in the locale: KtErrorInvalidArgument.
KtResult KtSendSmsMessage(const SmsRecord* record);
// Sends a stored message; up to 30 s.
KtResult KtSendStoredSmsMessage(int index);
// Deletes one stored message (one part); up to 5 s.
KtResult KtDeleteSmsMessage(int index);
// Places of the storage that receives messages; up to 5 s.
KtResult KtGetSmsStorageState(int* total, int* used);
// The service-centre number into the caller's buffer; up to 10 s.
KtResult KtGetSmsServiceCenter(char* buffer, unsigned size);
// Sends text of any length to envelope's number (its service centre, class,
// validity and report request apply; its text and coding are not used).
// coding: SmsCoding7bit, SmsCodingUcs2, SmsCoding8bit or KtSmsCodingAuto
// (7-bit when every character has a GSM form, else UCS2). A text longer
// than one message goes as a concatenated message, one "AT+CMGS=" a part,
// all parts sharing one reference; *parts (may be null) gets their number.
// KtErrorInvalidArgument, nothing sent, for text not valid in the locale.
// Blocks on the card for at most 30 s a part, on the caller's thread.
KtResult KtSendSmsText(const SmsRecord* envelope, const char* text, int coding, int* parts);
// The stored messages with the parts of concatenated messages joined in
// order (see SmsJoinedMessage); one block the caller frees with
// KtFreeMemory; null and 0 for an empty storage or on failure. Blocks on
// the card's answer for at most 20 s.
KtResult KtListJoinedSmsMessages(SmsJoinedMessage** list, int* count);
// The whole host text of one stored message (the record's field holds 160
// bytes, too few for 160 characters in UTF-8); *text is malloc'd, the
// caller frees it with KtFreeMemory. Blocks for at most 10 s.
KtResult KtReadSmsMessageText(int index, char** text);

// ---- USSD (balance queries and operator menus) -------------------------------
// Sends a code of the characters 0-9 * # and waits up to 30 s for the
// network's reply. A reply with status UssdActionNeeded is a menu, answered
// with KtAnswerUssd. Anything else in the code: KtErrorInvalidArgument.
KtResult KtSendUssd(const char* code, UssdReply* reply);
// Answers a menu with up to 160 GSM characters and waits for the next reply
// (up to 30 s, as KtSendUssd).
KtResult KtAnswerUssd(const char* text, UssdReply* reply);
// Ends a USSD session ("AT+CUSD=2"); up to 5 s.
KtResult KtCancelUssd(void);

// ---- Client storage -------------------------------------------------------------
// A text and a number the application keeps in the library for itself; no
// interface lock, no card, KtErrorNotInitialized before KtInitialize. The text
// (null stores "") stays until replaced and comes back cut to size - 1 bytes;
// the number reads 3 until set, and again whenever a card is opened or released.
KtResult KtSetClientString(const char* text);
KtResult KtGetClientString(char* buffer, unsigned size);
KtResult KtSetClientValue(int value);
KtResult KtGetClientValue(int* out);

// ---- Text checks and the message measure ---------------------------------------
// The rules the library applies to the texts a caller hands it, offered so
// that a program can say what is wrong before it calls. Pure functions: no
// interface lock, no card, no KtInitialize needed. Texts are in the process
// locale's character set, as everywhere else.
//
// The checks return a KtTextProblem: KtTextFits, or the first thing found
// wrong, reading from the start of the text.
typedef enum KtTextProblem {
    KtTextFits = 0,
    KtTextEmpty = 1,        // nothing, where something is needed
    KtTextTooLong = 2,      // over the field's length
    KtTextNotInLocale = 3,  // bytes that are no character of the locale
    KtTextQuote = 4,        // a double quote
    KtTextComma = 5,
    KtTextSemicolon = 6,
    KtTextApostrophe = 7,       // a single quote
    KtTextLineBreak = 8,        // CR or LF
    KtTextControl = 9,          // another control character (below 0x20, or 0x7F)
    KtTextNotAscii = 10,        // a character above 0x7E where printable ASCII is needed
    KtTextNotGsm = 11,          // a character without a form in the GSM alphabet that a
                                // command can carry (see KtCheckUssdAnswerText)
    KtTextNotDialable = 12,     // in a USSD code: something other than 0-9 * #
    KtTextNotApnCharacter = 13  // in an APN: a sign other than '.' and '-'
} KtTextProblem;

// User name or password of KtConnect: they travel bare between commas, so
// printable ASCII without '"', ',', ';' and '\'', at most 100 characters.
// Null and "" fit (no credential).
int KtCheckCredentialText(const char* text);
// APN of KtSetPdpContext and KtConnect: the labels of a domain name, so
// letters, digits, '.' and '-', at most 100 characters. Null and "" fit.
int KtCheckApnText(const char* text);
// Code of KtSendUssd: 1 to 160 of the characters 0-9 * #.
int KtCheckUssdCodeText(const char* code);
// Answer of KtAnswerUssd: 1 to 160 whole characters of the locale that the
// command carries between quotes in the GSM alphabet: no '"' and no control
// character (both would end the command early), and none whose GSM code is a
// control or needs the escape, which the card would act on (KtTextNotGsm): the
// small o with grave is code 0x08, a backspace; "@" is 0x00, "_" 0x11, the
// Greek capitals 0x10 to 0x1A; "[", the euro sign and the other extension
// characters need ESC.
int KtCheckUssdAnswerText(const char* text);

// What a text takes as a message (KtSendSmsText): the record the caller
// passes, size set to sizeof(KtSmsMeasure).
typedef struct KtSmsMeasure {
    unsigned size;  // sizeof(KtSmsMeasure), set by the caller
    int coding;     // the coding it goes in: SmsCoding7bit, SmsCoding8bit or SmsCodingUcs2
    int units;      // septets (an extension character counts two), octets or UTF-16 units
    int parts;      // 1 when it fits one message, else the parts of a concatenated one
    int left;       // units still free in the last part
} KtSmsMeasure;
KT_STATIC_ASSERT(sizeof(KtSmsMeasure) == 20, "KtSmsMeasure layout changed");
// Measures text as KtSendSmsText would send it with coding (SmsCoding7bit,
// SmsCoding8bit, SmsCodingUcs2 or KtSmsCodingAuto): one message holds 160
// septets, 140 octets or 70 units, a part of a longer one 153, 134 or 67; no
// character (nor escape or surrogate pair) is cut. The record is filled even
// past the 255 parts KtSendSmsText sends. KtErrorInvalidArgument (record
// zeroed but for size) for a null text, an unknown coding or a text not
// valid in the locale, and for a null record or one of another size (then
// untouched).
KtResult KtMeasureSmsText(const char* text, int coding, KtSmsMeasure* measure);

#ifdef __cplusplus
}
#endif
