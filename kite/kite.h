// Kite: the modem library's public interface.
//
// Plain functions named Kt... that return result codes (0 success, negative
// failure; see kite/frame/result.h for the numbers). Notifications reach the
// application through two callbacks, always on the library's Communicator
// thread, one at a time, in the order the library raised them.
#pragma once

#include "kite/kite_types.h"

// ---- Lifecycle --------------------------------------------------------------
KtResult KtInitialize(const void* reserved, KtEventCallback onEvent, KtErrorCallback onError);
KtResult KtUninitialize();
int KtIsInitialized();
KtResult KtSetCallbacks(KtEventCallback onEvent, KtErrorCallback onError);
int KtGetCardInfo(PwCardInfo* record);
KtResult KtFreeMemory(void* block);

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
KtResult KtScanNetworks(OperatorRecord** list, unsigned* count);
KtResult KtSelectNetwork(int mode, int operatorCode, int technology);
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
KtResult KtListSmsMessages(SmsRecord** list, int* count);
KtResult KtReadSmsMessage(int index, SmsRecord* record);
KtResult KtWriteSmsMessage(SmsRecord* record);
KtResult KtSendSmsMessage(const SmsRecord* record);
KtResult KtSendStoredSmsMessage(int index);
KtResult KtDeleteSmsMessage(int index);
KtResult KtGetSmsStorageState(int* total, int* used);
KtResult KtGetSmsServiceCenter(char* buffer, unsigned size);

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
