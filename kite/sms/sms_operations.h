// SPDX-License-Identifier: LGPL-2.1-or-later
// The message storage and sending operations (27.005, PDU mode) behind the
// public message functions. Each runs one AT exchange on the device; the
// caller holds the interface lock and has applied the operation guard.
// Failures are thrown as result codes.
#pragma once

#include <vector>

#include "kite/sms/long_message.h"
#include "kite/sms/sms_record.h"
#include "kite/sms/sms_record_list.h"

namespace GSM {

class Device;

enum SmsSubmitCommand {
    SmsSubmitWrite,  // "AT+CMGW=": into the card's storage
    SmsSubmitSend,   // "AT+CMGS=": to the network
};

// "AT+CMGR=": the message at the library's index, filled into record.
void ReadSmsMessage(Device& device, int index, SmsRecord& record);

// "AT+CMGL=4": every stored message, appended to list in the card's order.
void ListSmsMessages(Device& device, SmsRecordList& list);

// "AT+CMGL=4" decoded whole: each message's record, whole text and
// concatenation element, in the card's order.
void ListStoredMessages(Device& device, std::vector<StoredMessage>& stored);

// "AT+CMGR=": the whole host text of the message at the library's index.
KtString ReadSmsMessageText(Device& device, int index);

// Sends text of any length to the record's number, with the record's
// service centre, class, validity and report request: one message, or the
// parts of a concatenated one sharing a fresh reference, each through
// "AT+CMGS=". Returns the number of parts sent.
int SendLongSmsText(Device& device, const SmsRecord& envelope, const char* text, int coding);

// Encodes the record as an SMS-SUBMIT and writes or sends it after the
// "> " prompt. Returns the number the card answers with: the card's storage
// index for a write, the message reference for a send.
int WriteOrSendSmsMessage(Device& device, const SmsRecord& record, SmsSubmitCommand command);

// Encodes a prepared message and writes or sends it like the above.
int SubmitMessage(Device& device, const SmsMessage& message, SmsSubmitCommand command);

// Raises KtErrorInvalidArgument (nothing is sent) for host text that holds a
// byte sequence the locale does not allow.
void RequireValidText(const char* text);

// "AT+CMSS=": sends the stored message at the library's index.
void SendStoredSmsMessage(Device& device, int index);

// "AT+CMGD=": deletes the stored message at the library's index.
void DeleteSmsMessage(Device& device, int index);

// "AT+CPMS?": used and total of the storage that receives messages.
void ReadSmsStorageState(Device& device, int* total, int* used);

// "AT+CSCA?": the service-centre number, cut to size - 1 characters and
// terminated; the buffer is zeroed first.
void ReadSmsServiceCenter(Device& device, char* buffer, unsigned size);

}  // namespace GSM
