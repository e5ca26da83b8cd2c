// SPDX-License-Identifier: GPL-2.0-or-later
// The application's calls into the modem library, forwarded one to one to
// the Kt... functions.
#include "app/kite_library.h"

#include <cstring>

#include "kite/kite.h"
#include "kite/operations/operator_record.h"

int KiteLibrary::IsInitialized() {
    return KtIsInitialized();
}

KtResult KiteLibrary::Initialize(KtEventCallback onEvent, KtErrorCallback onError) {
    // The first argument is always null from this application.
    return KtInitialize(nullptr, onEvent, onError);
}

KtResult KiteLibrary::Uninitialize() {
    return KtUninitialize();
}
KtResult KiteLibrary::FreeMemory(void* block) {
    return KtFreeMemory(block);
}
KtResult KiteLibrary::InitDevice(int fullSetup, int waitMs) {
    return KtInitDevice(fullSetup, waitMs);
}
KtResult KiteLibrary::GetDeviceState(int* out) {
    return KtGetDeviceState(out);
}
KtResult KiteLibrary::GetConnectionState(int* out) {
    return KtGetConnectionState(out);
}
KtResult KiteLibrary::GetPacketSwitchedState(int* out) {
    return KtGetPacketSwitchedState(out);
}

KtResult KiteLibrary::GetOperatorName(char* buffer, unsigned size, int* technology) {
    return KtGetOperatorName(buffer, size, technology);
}

KtResult KiteLibrary::GetEdgeNetworkState(int* out) {
    return KtGetEdgeNetworkState(out);
}
KtResult KiteLibrary::GetHsdpaNetworkState(int* out) {
    return KtGetHsdpaNetworkState(out);
}
KtResult KiteLibrary::GetSignalQuality(int* rssi, int* ber) {
    return KtGetSignalQuality(rssi, ber);
}

KtResult KiteLibrary::Connect(const char* apn, const char* user, const char* password) {
    return KtConnect(apn, user, password);
}

KtResult KiteLibrary::Disconnect() {
    return KtDisconnect();
}

KtResult KiteLibrary::GetPdpContext(int contextId, char* buffer, unsigned size) {
    return KtGetPdpContext(contextId, buffer, size);
}

KtResult KiteLibrary::SetPdpContext(int contextId, const char* apn) {
    return KtSetPdpContext(contextId, apn);
}

KtResult KiteLibrary::GetImsi(char* buffer, unsigned size) {
    return KtGetImsi(buffer, size);
}

KtResult KiteLibrary::GetPinState(int* out) {
    return KtGetPinState(out);
}
KtResult KiteLibrary::EnterPin(const char* pin) {
    return KtEnterPin(pin);
}

KtResult KiteLibrary::GetPinRetryCounters(int* pin, int* puk) {
    return KtGetPinRetryCounters(pin, puk);
}

KtResult KiteLibrary::GetPortHolder(char* buffer, int size) {
    return KtGetPortHolder(buffer, size);
}

KtResult KiteLibrary::GetOperatorCode(char* buffer, unsigned size) {
    return KtGetOperatorCode(buffer, size);
}

// On failure the caller's entries are left as they were. Each name is copied with strnlen bounded
// by the field's size, so a name filling the whole field is still taken whole; the library's list
// is freed after copying.
KtResult KiteLibrary::ScanNetworks(std::vector<NetworkEntry>* entries) {
    OperatorRecord* list = nullptr;
    unsigned count = 0;
    const KtResult result = KtScanNetworks(&list, &count);
    if (result < 0) return result;
    entries->clear();
    for (unsigned i = 0; i < count; ++i) {
        const OperatorRecord& record = list[i];
        NetworkEntry entry;
        entry.name.assign(record.longName, strnlen(record.longName, sizeof record.longName));
        entry.operatorCode = record.operatorCode;
        entry.status = record.status;
        entry.accessTechnology = record.accessTechnology;
        entries->push_back(entry);
    }
    KtFreeMemory(list);
    return result;
}

KtResult KiteLibrary::SelectNetwork(int mode, int operatorCode, int technology) {
    return KtSelectNetwork(mode, operatorCode, technology);
}

// The caller's records change only when the call succeeds and a list comes back; count records are
// copied before the list is freed.
KtResult KiteLibrary::ListSmsMessages(std::vector<SmsRecord>* records) {
    SmsRecord* list = nullptr;
    int count = 0;
    const KtResult result = KtListSmsMessages(&list, &count);
    if (result >= 0 && list != nullptr) records->assign(list, list + count);
    KtFreeMemory(list);
    return result;
}
KtResult KiteLibrary::ReadSmsMessage(int index, SmsRecord* record) {
    return KtReadSmsMessage(index, record);
}
KtResult KiteLibrary::DeleteSmsMessage(int index) {
    return KtDeleteSmsMessage(index);
}
KtResult KiteLibrary::SendSmsMessage(const SmsRecord& record) {
    return KtSendSmsMessage(&record);
}
KtResult KiteLibrary::GetSmsStorageState(int* total, int* used) {
    return KtGetSmsStorageState(total, used);
}
KtResult KiteLibrary::SendUssd(const char* code, UssdReply* reply) {
    return KtSendUssd(code, reply);
}
KtResult KiteLibrary::AnswerUssd(const char* text, UssdReply* reply) {
    return KtAnswerUssd(text, reply);
}
KtResult KiteLibrary::CancelUssd() {
    return KtCancelUssd();
}

// Unlike ListSmsMessages, the caller's vector is cleared even when the call fails. A null text
// becomes an empty string, and indexes holds partsStored entries, which can be fewer than
// partCount when parts are missing from the card.
KtResult KiteLibrary::ListJoinedSmsMessages(std::vector<JoinedSms>* messages) {
    SmsJoinedMessage* list = nullptr;
    int count = 0;
    const KtResult result = KtListJoinedSmsMessages(&list, &count);
    messages->clear();
    for (int i = 0; result >= 0 && list != nullptr && i < count; ++i) {
        const SmsJoinedMessage& m = list[i];
        JoinedSms joined;
        joined.record = m.record;
        joined.text = m.text != nullptr ? m.text : "";
        joined.indexes.assign(m.indexes, m.indexes + m.partsStored);
        joined.partCount = m.partCount;
        joined.complete = m.complete != 0;
        joined.reference = m.reference;
        messages->push_back(std::move(joined));
    }
    KtFreeMemory(list);
    return result;
}
KtResult KiteLibrary::SendSmsText(const SmsRecord& envelope, const std::string& text, int coding,
                                  int* parts) {
    return KtSendSmsText(&envelope, text.c_str(), coding, parts);
}
// MaxSmsParts is the limit FrameMessages checks before using SendSmsText instead of
// SendSmsMessage.
int KiteLibrary::MaxSmsParts() {
    // KtSendSmsText refuses more: the concatenation header numbers the
    // parts in one octet.
    return 255;
}
// The sentence is filled into a 512-byte buffer; any result other than KtSuccess gives an empty
// string, so callers must handle having no sentence.
std::string KiteLibrary::FailureSentence(KtResult code) {
    char sentence[512];
    return KtGetConnectProblem(code, sentence, sizeof sentence) == KtSuccess ? sentence : "";
}
