// Kite: the modem library's public interface.
//
// Plain functions named Kt... that return result codes (0 success, negative
// failure; see kite/frame/result.h for the numbers). Notifications reach the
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
#pragma once

#include "kite/kite_types.h"

// ---- Lifecycle --------------------------------------------------------------
// KtInitialize starts card detection and the Communicator thread (which calls
// onEvent/onError); KtUninitialize stops them and waits for them (at most
// about 10 s) - never call it from a callback.
KtResult KtInitialize(const void* reserved, KtEventCallback onEvent, KtErrorCallback onError);
KtResult KtUninitialize();
int KtIsInitialized();
KtResult KtSetCallbacks(KtEventCallback onEvent, KtErrorCallback onError);
int KtGetCardInfo(PwCardInfo* record);
KtResult KtFreeMemory(void* block);
// Switches the library's log on or off (as the program option -log does).
// Without a callback the lines go to syslog and standard output; with one
// they go only to it, called on whichever library thread logs (the caller's,
// the Communicator's or the receiver's), so it must be thread-safe and must
// not call the library. Never blocks.
KtResult KtSetLog(int on, KtLogCallback callback);

// ---- Raw command and set-up ---------------------------------------------------
KtResult KtSendAtCommand(const char* command, int timeoutMs, char* answer, unsigned answerSize);
KtResult KtInitDevice(int first, int second);
KtResult KtEnableExtendedErrorReporting();
KtResult KtExecuteOspds();
KtResult KtGetExtendedErrorReport(char* buffer, unsigned size);

// ---- Device state and card type -----------------------------------------------
KtResult KtGetDeviceState(int* out);
KtResult KtIsAntennaLevelSupported(int* out);
KtResult KtIsRecentCardType(int* out);
KtResult KtGetRemovabilityType(int* out);
int KtIsCardFlag2Clear();

// ---- Identity -----------------------------------------------------------------
KtResult KtGetSerialNumber(char* buffer, unsigned size);
KtResult KtGetImei(char* buffer, unsigned size);
KtResult KtGetOwnNumber(char* buffer, unsigned size);
KtResult KtGetHardwareVersion(char* buffer, unsigned size);
KtResult KtGetFirmwareVersion(char* buffer, unsigned size);
KtResult KtGetModelName(char* buffer, unsigned size);

// ---- SIM, PIN and locks -------------------------------------------------------
KtResult KtGetPinState(int* out);
KtResult KtEnterPin(const char* pin);
KtResult KtEnterPuk(const char* puk, const char* newPin);
KtResult KtChangePin(const char* oldPin, const char* newPin);
KtResult KtSetPinLock(int enable, const char* pin);
KtResult KtGetPinLockState(int* out);
KtResult KtGetPinRetryCounters(int* first, int* second);
KtResult KtGetImsi(char* buffer, unsigned size);
KtResult KtGetIccid(char* buffer, unsigned size);
KtResult KtExecuteOsudl();
KtResult KtQueryOsrls(int* out);
KtResult KtGetSimState(int* out);

// ---- Network ------------------------------------------------------------------
// KtScanNetworks blocks up to 180 s (90 s on the newest cards) and retries
// while the port is busy; KtSelectNetwork up to 60 s.
KtResult KtScanNetworks(OperatorRecord** list, unsigned* count);
KtResult KtSelectNetwork(int mode, int operatorCode, int technology);
// The same with the code's digits as a scan gives them (operatorDigits of
// OperatorRecord, "00102"); KtErrorInvalidArgument unless mode 0 or 1 to 7
// digits. Blocks on the card's answer for at most 60 s.
KtResult KtSelectNetworkByCode(int mode, const char* operatorDigits, int technology);
KtResult KtGetNetworkSelectionMode(int* out);
KtResult KtGetOperatorName(char* buffer, unsigned size, int* out);
KtResult KtGetSignalQuality(int* out, int* second);
KtResult KtGetAntennaLevel(int* out);
KtResult KtIsSystemSelectionSupported(int* out);
KtResult KtSetSystemSelection(int mode);
KtResult KtGetSystemSelection(int* out);
KtResult KtGetPacketAttachState(int* out);
KtResult KtGetCircuitSwitchedState(int* out);
KtResult KtGetPacketSwitchedState(int* out);
KtResult KtGetEdgeNetworkState(int* out);
KtResult KtGetHsdpaNetworkState(int* out);

// The registered network's code as the digits the card writes, leading
// zeros kept ("00101", "310260") as a number would not. buffer: at least 8
// bytes (7 digits and the end), else KtErrorInvalidArgument; empty while not
// registered. The card's operator format is the long name again afterwards.
KtResult KtGetOperatorCode(char* buffer, unsigned size);

// ---- Bands and radio ----------------------------------------------------------
KtResult KtGetBandStates(int* first, int* second);
KtResult KtSetBandStates(int bandMask, int state);
KtResult KtGetBandState(int band, int* first, int* second);
KtResult KtSetBandState(int band, int state);
KtResult KtEnableAllBands();
KtResult KtSetAirInterfaceMode(int mode);
KtResult KtSetPhoneFunctionality(int mode);
KtResult KtGetAirInterfaceMode(int* out);
KtResult KtGetPhoneFunctionality(int* out);

// ---- Packet data ----------------------------------------------------------------
KtResult KtSetPdpContext(int contextId, const char* apn);
KtResult KtGetPdpContext(int contextId, char* buffer, unsigned size);
KtResult KtConnect(const char* apn, const char* user, const char* password);
KtResult KtDisconnect();
KtResult KtExtOperationA(void* data, int a, int b, int c, int d);
KtResult KtExtOperationB(void* data, int a, int b);
KtResult KtExtOperationC(void* data);
KtResult KtGetConnectionState(int* out);

// ---- Voice ----------------------------------------------------------------------
KtResult KtDialCall(const char* number);
KtResult KtAnswerCall();
KtResult KtHangUpCall();
KtResult KtGetVoiceState(int* out);
int KtIsVoiceSupported();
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
// Answers a menu with up to 160 GSM characters and waits for the next reply.
KtResult KtAnswerUssd(const char* text, UssdReply* reply);
// Ends a USSD session ("AT+CUSD=2").
KtResult KtCancelUssd();

// ---- Client storage -------------------------------------------------------------
KtResult KtSetClientString(const char* text);
KtResult KtGetClientString(char* buffer, unsigned size);
KtResult KtSetClientValue(int value);
KtResult KtGetClientValue(int* out);
