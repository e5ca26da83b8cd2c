// SPDX-License-Identifier: GPL-2.0-or-later
// The modem library as the application sees it.
//
// Every call the windows and the event bridge make into the library goes
// through this interface. The program installs the implementation that
// forwards to the Kt... functions (kite_library.cpp); tests install a fake,
// so the windows can be exercised without a card and without linking the
// library's operations.
#pragma once

#include <wx/string.h>

#include <string>
#include <vector>

#include "kite/kite.h"
#include "kite/sms/sms_record.h"

// One network found by a scan, as the settings dialog lists it.
struct NetworkEntry {
    std::string name;          // the operator's long name
    int operatorCode = 0;      // MCC and MNC as one decimal number
    int status = 0;            // 27.007 stat: 0 unknown, 1 available, 2 current, 3 forbidden
    int accessTechnology = 0;  // 1 GSM, 2 UMTS
};

// One message of the joined listing, copied out of the library's block: a
// plain message, or the parts of a concatenated message that are stored.
struct JoinedSms {
    SmsRecord record{};        // the first part stored; its text cut to the field
    std::string text;          // the whole text of the parts stored, in order
    std::vector<int> indexes;  // their storage indexes, in part order
    int partCount = 1;         // the parts the message has
    bool complete = true;      // false while some part is missing
    int reference = 0;         // the parts' reference number; 0 for a plain message
};

class AppLibrary {
  public:
    virtual ~AppLibrary() = default;

    virtual int IsInitialized() = 0;
    virtual KtResult Initialize(KtEventCallback onEvent, KtErrorCallback onError) = 0;
    virtual KtResult Uninitialize() = 0;
    virtual KtResult FreeMemory(void* block) = 0;
    virtual KtResult InitDevice(int fullSetup, int waitMs) = 0;

    virtual KtResult GetDeviceState(int* out) = 0;
    virtual KtResult GetConnectionState(int* out) = 0;
    virtual KtResult GetPacketSwitchedState(int* out) = 0;
    virtual KtResult GetOperatorName(char* buffer, unsigned size, int* technology) = 0;
    virtual KtResult GetEdgeNetworkState(int* out) = 0;
    virtual KtResult GetHsdpaNetworkState(int* out) = 0;
    virtual KtResult GetSignalQuality(int* rssi, int* ber) = 0;

    virtual KtResult Connect(const char* apn, const char* user, const char* password) = 0;
    virtual KtResult Disconnect() = 0;
    virtual KtResult GetPdpContext(int contextId, char* buffer, unsigned size) = 0;
    virtual KtResult SetPdpContext(int contextId, const char* apn) = 0;
    virtual KtResult GetImsi(char* buffer, unsigned size) = 0;
    virtual KtResult GetPinState(int* out) = 0;
    virtual KtResult EnterPin(const char* pin) = 0;
    // The PIN and PUK attempts the SIM has left. A library without the
    // counters says KtErrorNotSupported.
    virtual KtResult GetPinRetryCounters(int* pin, int* puk) {
        (void)pin;
        (void)puk;
        return KtErrorNotSupported;
    }
    // The registered network's code with its digits ("00101"), empty while
    // not registered; a library without it says KtErrorNotSupported.
    virtual KtResult GetOperatorCode(char* buffer, unsigned size) {
        (void)buffer;
        (void)size;
        return KtErrorNotSupported;
    }
    // The sentence naming the program that holds the card's port ("ModemManager
    // (pid 812) has /dev/ttyHS0 open"); a library without it says
    // KtErrorNotSupported.
    virtual KtResult GetPortHolder(char* buffer, int size) {
        (void)buffer;
        (void)size;
        return KtErrorNotSupported;
    }
    // Scans and copies the library's list into entries; the library's own
    // block is released before this returns.
    virtual KtResult ScanNetworks(std::vector<NetworkEntry>* entries) = 0;
    virtual KtResult SelectNetwork(int mode, int operatorCode, int technology) = 0;

    // ---- The messages window ------------------------------------------------
    // Not every library the windows run against has them: the defaults
    // answer KtErrorNotSupported.
    // Lists and copies the card's messages; the library's block is released
    // before this returns.
    virtual KtResult ListSmsMessages(std::vector<SmsRecord>* records);
    virtual KtResult ReadSmsMessage(int index, SmsRecord* record);
    virtual KtResult DeleteSmsMessage(int index);
    virtual KtResult SendSmsMessage(const SmsRecord& record);
    virtual KtResult GetSmsStorageState(int* total, int* used);
    virtual KtResult SendUssd(const char* code, UssdReply* reply);
    virtual KtResult AnswerUssd(const char* text, UssdReply* reply);
    virtual KtResult CancelUssd();

    // Whole messages: the parts of concatenated messages joined, and text of
    // any length sent as one concatenated message (coding as KtSendSmsText
    // takes it). A library without them answers KtErrorNotSupported, and
    // MaxSmsParts 1: the window then lists and sends one part at a time.
    virtual KtResult ListJoinedSmsMessages(std::vector<JoinedSms>* messages);
    virtual KtResult SendSmsText(const SmsRecord& envelope, const std::string& text, int coding,
                                 int* parts);
    // The most parts SendSmsText sends for one text.
    virtual int MaxSmsParts();
    // The sentence that tells the user what to do about a failure of the
    // host's setup (the network helper's group or capability), or empty.
    virtual std::string FailureSentence(KtResult code);
};

// The installed library; null until the program (or a test) installs one.
AppLibrary* TheAppLibrary();
void SetAppLibrary(AppLibrary* library);

// Text crosses to and from the library in the host character set of the
// process locale, which is how the library converts the card's quoted text.
wxString FromLibraryText(const char* text);
std::string ToLibraryText(const wxString& text);
// True when the locale holds every character of text, so the library gets
// exactly what was typed.
bool FitsLibraryText(const wxString& text);
