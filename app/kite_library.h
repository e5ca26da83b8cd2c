// SPDX-License-Identifier: GPL-2.0-or-later
// The program's AppLibrary: every call goes straight to the modem library.
#pragma once

#include "app/app_library.h"

// main installs one KiteLibrary with SetAppLibrary(new KiteLibrary) before the window library
// starts, and never deletes it, because the device record shuts the library down through it during
// static destruction.
class KiteLibrary : public AppLibrary {
  public:
    int IsInitialized() override;
    KtResult Initialize(KtEventCallback onEvent, KtErrorCallback onError) override;
    KtResult Uninitialize() override;
    // The device model's event handler hands back each record that arrives with a message, USSD
    // reply or status report notification, and it does so even when the record pointer is null.
    KtResult FreeMemory(void* block) override;
    // When the device state becomes Found, the event handler calls this with (1, 0) for the full
    // set-up on the Communicator thread. Initialized then arrives as a further notification.
    KtResult InitDevice(int fullSetup, int waitMs) override;
    KtResult GetDeviceState(int* out) override;
    KtResult GetConnectionState(int* out) override;
    KtResult GetPacketSwitchedState(int* out) override;
    // The event handler calls this only while registered and ignores the result. It then
    // terminates the name buffer itself.
    KtResult GetOperatorName(char* buffer, unsigned size, int* technology) override;
    KtResult GetEdgeNetworkState(int* out) override;
    KtResult GetHsdpaNetworkState(int* out) override;
    // The event handler passes null for ber and uses only rssi.
    KtResult GetSignalQuality(int* rssi, int* ber) override;
    KtResult Connect(const char* apn, const char* user, const char* password) override;
    std::string FailureSentence(KtResult code) override;
    KtResult Disconnect() override;
    KtResult GetPdpContext(int contextId, char* buffer, unsigned size) override;
    KtResult SetPdpContext(int contextId, const char* apn) override;
    KtResult GetImsi(char* buffer, unsigned size) override;
    KtResult GetPinState(int* out) override;
    KtResult EnterPin(const char* pin) override;
    KtResult GetPinRetryCounters(int* pin, int* puk) override;
    KtResult GetOperatorCode(char* buffer, unsigned size) override;
    // The error handler passes a 512-byte buffer here to name the program that holds the card. It
    // uses the text only on a non-negative result.
    KtResult GetPortHolder(char* buffer, int size) override;
    KtResult ScanNetworks(std::vector<NetworkEntry>* entries) override;
    KtResult SelectNetwork(int mode, int operatorCode, int technology) override;
    KtResult ListSmsMessages(std::vector<SmsRecord>* records) override;
    KtResult ReadSmsMessage(int index, SmsRecord* record) override;
    KtResult DeleteSmsMessage(int index) override;
    KtResult SendSmsMessage(const SmsRecord& record) override;
    KtResult GetSmsStorageState(int* total, int* used) override;
    KtResult SendUssd(const char* code, UssdReply* reply) override;
    KtResult AnswerUssd(const char* text, UssdReply* reply) override;
    KtResult CancelUssd() override;
    // ReadStoredMessages falls back to ListSmsMessages, one message per part, only when this
    // returns KtErrorNotSupported.
    KtResult ListJoinedSmsMessages(std::vector<JoinedSms>* messages) override;
    KtResult SendSmsText(const SmsRecord& envelope, const std::string& text, int coding,
                         int* parts) override;
    int MaxSmsParts() override;
};
