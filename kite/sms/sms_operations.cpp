// SPDX-License-Identifier: LGPL-2.1-or-later
#include "kite/sms/sms_operations.h"

#include <atomic>
#include <cstring>
#include <ctime>

#include "kite/device/device.h"
#include "kite/device/sms_storage_index.h"
#include "kite/frame/clock.h"
#include "kite/frame/log.h"
#include "kite/sms/pdu_decoder.h"
#include "kite/sms/pdu_encoder.h"
#include "kite/sms/pdu_hex.h"
#include "kite/sms/sms_address.h"
#include "kite/text/host_text.h"

namespace GSM {

namespace {

constexpr char kCtrlZ = 0x1A;

constexpr int kReadSeconds = 10;
constexpr int kListAnswerSeconds = 20;
constexpr int kSubmitAnswerSeconds = 30;
constexpr int kSendStoredSeconds = 30;
constexpr int kDeleteSeconds = 5;
constexpr int kStorageStateSeconds = 5;
constexpr int kServiceCenterSeconds = 10;

// Platform-3 cards take message data only in pieces, with a pause after
// each; the other cards take it in one write.
constexpr int kPduPieceDigits = 120;
constexpr unsigned kPduPiecePauseMs = 500;

// One stored message as the card prints it after "+CMGR:" or after the
// index of "+CMGL:".
struct StoredPdu {
    int status = 0;
    int length = 0;
    KtString pdu;
};

// <stat>,[<alpha>],<length> CR LF <pdu>. The alphanumeric name is not used;
// cards leave it empty, quote it or leave it out altogether.
StoredPdu ReadStoredPdu(Device& device) {
    StoredPdu stored;
    device.ReadInt(stored.status);
    device.ExpectChar(',');
    KtString alpha;
    device.ReadQuoted(alpha, 1);
    device.OptionalChar(',');
    device.ReadInt(stored.length);
    device.SkipLine();
    device.ReadRest(stored.pdu);
    device.SkipLine();
    return stored;
}

// Indexes go on the command line as decimal numbers only.
void AppendCardIndex(Device& device, int libraryIndex) {
    KtString number;
    number.Format("%lld", CardStorageIndex(device.Card(), libraryIndex));
    device.AppendText(number.CStr());
}

// A command without information the operation needs: send, then the final.
void IndexCommand(Device& device, const char* command, int index, int seconds) {
    device.SetTimeoutSeconds(seconds);
    device.AppendText(command);
    AppendCardIndex(device, index);
    device.Send(SendModeNormal);
    device.End();
}

bool IsHexText(const KtString& text) {
    for (const char* p = text.CStr(); *p != '\0'; ++p) {
        if (HexDigitValue(*p) < 0) return false;
    }
    return true;
}

// The message data after the prompt, ended by Ctrl-Z, which starts the
// card's work: the answer gets the long budget from there on.
void SendPduData(Device& device, const KtString& pdu) {
    if (IsPlatform3(device.Card())) {
        const int digits = pdu.Length();
        for (int at = 0; at < digits; at += kPduPieceDigits) {
            const int count = digits - at < kPduPieceDigits ? digits - at : kPduPieceDigits;
            device.AppendText(KtString(pdu.CStr() + at, count).CStr());
            device.Send(SendModeRaw);
            KtSleep(kPduPiecePauseMs);
        }
        device.SetTimeoutSeconds(kSubmitAnswerSeconds);
        device.AppendChar(kCtrlZ);
        device.Send(SendModeRaw);
        return;
    }
    device.SetTimeoutSeconds(kSubmitAnswerSeconds);
    device.AppendText(pdu.CStr());
    device.AppendChar(kCtrlZ);
    device.Send(SendModeRaw);
}

// "<name>",<used>,<total>
void ReadStorageGroup(Device& device, int* used, int* total) {
    KtString name;
    device.ReadQuoted(name);
    device.ExpectChar(',');
    device.ReadInt(*used);
    device.ExpectChar(',');
    device.ReadInt(*total);
}

// A number only holds so many digits: one that would be cut is refused.
void RequireWholeNumber(const SmsRecord& record, bool sending) {
    char recipient[sizeof record.number + 1] = {};
    std::memcpy(recipient, record.number, strnlen(record.number, sizeof record.number));
    if (const char* problem = SmsNumberProblem(recipient, sending)) {
        KtLog(KtLogError, "Kt: KtWriteOrSendSmsMessage(): %s", problem);
        KtThrow(KtErrorInvalidArgument);
    }
}

// +CMGR: <stat>,[<alpha>],<length> CR LF <pdu>
StoredPdu ReadStoredMessage(Device& device, int index) {
    device.SetTimeoutSeconds(kReadSeconds);
    device.AppendText("AT+CMGR=");
    AppendCardIndex(device, index);
    device.Send(SendModeNormal);
    device.Expect("+CMGR:");
    const StoredPdu stored = ReadStoredPdu(device);
    device.End();
    return stored;
}

// +CMGL: <index>,<stat>,[<alpha>],<length> CR LF <pdu>   (once per message);
// each message goes to take(libraryIndex, stored).
template <typename Take>
void ListStoredPdus(Device& device, Take take) {
    // Set before the command goes out: it is the only wait the command has,
    // and a budget set after a send would outlive a failed command.
    device.SetTimeoutSeconds(kListAnswerSeconds);
    device.AppendText("AT+CMGL=4");
    device.Send(SendModeNormal);
    while (!device.HasFinal()) {
        device.Expect("+CMGL:");
        int cardIndex = 0;
        device.ReadInt(cardIndex);
        device.ExpectChar(',');
        const StoredPdu stored = ReadStoredPdu(device);
        take(LibraryStorageIndex(device.Card(), cardIndex), stored);
    }
    device.End();
}

}  // namespace

void RequireValidText(const char* text) {
    if (IsValidHostText(text)) return;
    KtLog(KtLogError, "Kt: The message text is not valid in the current locale");
    KtThrow(KtErrorInvalidArgument);
}

void ReadSmsMessage(Device& device, int index, SmsRecord& record) {
    const StoredPdu stored = ReadStoredMessage(device, index);
    FillRecord(1, index, stored.pdu.CStr(), stored.length, stored.status, &record, device.Card());
}

void ListStoredMessages(Device& device, std::vector<StoredMessage>& stored) {
    ListStoredPdus(device, [&](int index, const StoredPdu& pdu) {
        const SmsMessage message = DecodePdu(pdu.pdu.CStr(), pdu.length, device.Card());
        StoredMessage entry;
        FillRecordFromMessage(1, index, pdu.status, message, &entry.record);
        entry.text = KtString(message.text);
        entry.concatenation = message.concatenation;
        stored.push_back(entry);
    });
}

KtString ReadSmsMessageText(Device& device, int index) {
    const StoredPdu stored = ReadStoredMessage(device, index);
    return KtString(DecodePdu(stored.pdu.CStr(), stored.length, device.Card()).text);
}

int SendLongSmsText(Device& device, const SmsRecord& envelope, const char* text, int coding) {
    RequireValidText(text);
    RequireWholeNumber(envelope, true);
    if (coding != kSmsCodingAuto && (coding < SmsCoding7bit || coding > SmsCodingUcs2)) {
        KtThrow(KtErrorInvalidArgument);
    }
    const int chosen = ChooseSmsCoding(text, coding);
    const std::vector<KtString> parts = SplitLongText(text, chosen);
    SmsRecord header = envelope;
    header.text[0] = '\0';
    SmsMessage message = MessageFromRecord(header);
    message.coding = chosen;
    // One reference per message, so receivers keep two long messages apart.
    static std::atomic<int> nextReference{static_cast<int>(std::time(nullptr))};
    const int reference = (nextReference++ & 0xFF);
    const int count = static_cast<int>(parts.size());
    for (int i = 0; i < count; ++i) {
        if (count > 1) {
            message.concatenation.reference = reference;
            message.concatenation.count = count;
            message.concatenation.part = i + 1;
        }
        CopyHostText(message.text, sizeof message.text, parts[i].CStr());
        SubmitMessage(device, message, SmsSubmitSend);
    }
    return count;
}

void ListSmsMessages(Device& device, SmsRecordList& list) {
    ListStoredPdus(device, [&](int index, const StoredPdu& stored) {
        SmsRecord& record = list.Grow();
        FillRecord(1, index, stored.pdu.CStr(), stored.length, stored.status, &record,
                   device.Card());
    });
}

// +CMGW: <index>   or   +CMGS: <reference>
int WriteOrSendSmsMessage(Device& device, const SmsRecord& record, SmsSubmitCommand command) {
    // What cannot go whole is refused, never cut: one message holds only so
    // much text.
    const SmsMessage message = MessageFromRecord(record);
    RequireValidText(message.text);
    const SmsTextSize size = MeasureSmsText(message);
    if (size.used > size.limit) {
        KtLog(KtLogError,
              "Kt: KtWriteOrSendSmsMessage(): the text needs %d %s; one message holds %d",
              size.used, size.unit, size.limit);
        KtThrow(KtErrorInvalidArgument);
    }
    RequireWholeNumber(record, command == SmsSubmitSend);
    return SubmitMessage(device, message, command);
}

int SubmitMessage(Device& device, const SmsMessage& message, SmsSubmitCommand command) {
    int length = 0;
    const KtString pdu = EncodeSubmit(message, &length);
    if (pdu.IsEmpty()) {
        KtLog(KtLogError, "Kt: KtWriteOrSendSmsMessage(): PDU is empty!");
        KtThrow(KtErrorBadSmsPdu);
    }
    // The data goes to the card raw, where anything but hexadecimal digits
    // (a CR, a Ctrl-Z, an ESC) would end it early or start a command.
    if (!IsHexText(pdu)) {
        KtLog(KtLogError, "Kt: KtWriteOrSendSmsMessage(): PDU is not hexadecimal!");
        KtThrow(KtErrorBadSmsPdu);
    }
    const bool write = command == SmsSubmitWrite;
    device.AppendText(write ? "AT+CMGW=" : "AT+CMGS=");
    device.AppendInt(length);
    device.Send(SendModeNormal);
    device.Expect("> ");
    device.SkipLine();
    SendPduData(device, pdu);
    device.Expect(write ? "+CMGW:" : "+CMGS:");
    int number = 0;
    device.ReadInt(number);
    device.SkipLine();
    device.End();
    return number;
}

void SendStoredSmsMessage(Device& device, int index) {
    IndexCommand(device, "AT+CMSS=", index, kSendStoredSeconds);
}

void DeleteSmsMessage(Device& device, int index) {
    IndexCommand(device, "AT+CMGD=", index, kDeleteSeconds);
}

// +CPMS: "<mem1>",<used1>,<total1>,"<mem2>",<used2>,<total2>,"<mem3>",<used3>,<total3>
void ReadSmsStorageState(Device& device, int* total, int* used) {
    device.SetTimeoutSeconds(kStorageStateSeconds);
    device.AppendText("AT+CPMS?");
    device.Send(SendModeNormal);
    device.Expect("+CPMS:");
    int groupUsed = 0;
    int groupTotal = 0;
    ReadStorageGroup(device, &groupUsed, &groupTotal);
    device.ExpectChar(',');
    ReadStorageGroup(device, &groupUsed, &groupTotal);
    device.ExpectChar(',');
    // The third storage is where received messages are placed.
    ReadStorageGroup(device, &groupUsed, &groupTotal);
    device.SkipLine();
    device.End();
    *total = groupTotal;
    *used = groupUsed;
}

// +CSCA: "<number>",<type>
void ReadSmsServiceCenter(Device& device, char* buffer, unsigned size) {
    std::memset(buffer, 0, size);
    device.SetTimeoutSeconds(kServiceCenterSeconds);
    device.AppendText("AT+CSCA?");
    device.Send(SendModeNormal);
    device.Expect("+CSCA:");
    KtString number;
    device.ReadQuoted(number);
    device.SkipLine();
    device.End();
    std::strncpy(buffer, number.CStr(), size - 1);
}

}  // namespace GSM
