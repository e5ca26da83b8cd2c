// SPDX-License-Identifier: LGPL-2.1-or-later
// The public message functions: the interface lock for the whole run, the
// full operation guard, the argument checks, then the operation.
#include <cstdlib>
#include <cstring>

#include "kite/device/device.h"
#include "kite/device/sms_storage_index.h"
#include "kite/frame/api_call.h"
#include "kite/kite.h"
#include "kite/sms/sms_operations.h"

namespace {

using GSM::Device;

// Runs body under the interface lock through KtLockedCall and checks the full operation guard
// before body sees the device, so a missing guard is reported ahead of any argument check;
// KtSuccess is returned only when body returns normally, and any result thrown inside body leaves
// the lambda early.
template <typename Body>
KtResult Guarded(Body&& body) {
    return KtLockedCall([&] {
        Device& device = GSM::TheDevice();
        device.RequireGuard(GSM::GuardFull);
        body(device);
        return KtSuccess;
    });
}

void RequirePointer(const void* pointer) {
    if (pointer == nullptr) KtThrow(KtErrorInvalidArgument);
}

}  // namespace

KtResult KtReadSmsMessage(int index, SmsRecord* record) {
    return Guarded([&](Device& device) {
        RequirePointer(record);
        GSM::ReadSmsMessage(device, index, *record);
    });
}

KtResult KtListSmsMessages(SmsRecord** list, int* count) {
    return Guarded([&](Device& device) {
        RequirePointer(list);
        RequirePointer(count);
        *list = nullptr;
        *count = 0;
        // A list that fails half-way is released here and never handed out.
        SmsRecordList records;
        // If the listing throws, records is freed on leaving this lambda and the caller's outputs
        // stay at the nullptr and 0 set above.
        GSM::ListSmsMessages(device, records);
        *list = records.Release(count);
    });
}

KtResult KtWriteSmsMessage(SmsRecord* record) {
    return Guarded([&](Device& device) {
        RequirePointer(record);
        // The card answers with its own storage index; it is turned into the library's index with
        // the card's facts and written back into the caller's record.
        const int cardIndex = GSM::WriteOrSendSmsMessage(device, *record, GSM::SmsSubmitWrite);
        record->index = GSM::LibraryStorageIndex(device.Card(), cardIndex);
    });
}

KtResult KtSendSmsMessage(const SmsRecord* record) {
    return Guarded([&](Device& device) {
        RequirePointer(record);
        // The message reference the card answers with is not passed on.
        GSM::WriteOrSendSmsMessage(device, *record, GSM::SmsSubmitSend);
    });
}

KtResult KtSendStoredSmsMessage(int index) {
    return Guarded([&](Device& device) { GSM::SendStoredSmsMessage(device, index); });
}

KtResult KtDeleteSmsMessage(int index) {
    return Guarded([&](Device& device) { GSM::DeleteSmsMessage(device, index); });
}

KtResult KtGetSmsStorageState(int* total, int* used) {
    return Guarded([&](Device& device) {
        RequirePointer(total);
        RequirePointer(used);
        GSM::ReadSmsStorageState(device, total, used);
    });
}

KtResult KtGetSmsServiceCenter(char* buffer, unsigned size) {
    return Guarded([&](Device& device) {
        // Two bytes is the least that holds one character and its terminator, since the reading
        // cuts the number to size - 1 characters.
        if (buffer == nullptr || size < 2) KtThrow(KtErrorInvalidArgument);
        GSM::ReadSmsServiceCenter(device, buffer, size);
    });
}

KtResult KtSendSmsText(const SmsRecord* envelope, const char* text, int coding, int* parts) {
    return Guarded([&](Device& device) {
        RequirePointer(envelope);
        RequirePointer(text);
        const int sent = GSM::SendLongSmsText(device, *envelope, text, coding);
        // parts is optional; a null pointer only skips reporting the count.
        if (parts != nullptr) *parts = sent;
    });
}

KtResult KtListJoinedSmsMessages(SmsJoinedMessage** list, int* count) {
    return Guarded([&](Device& device) {
        RequirePointer(list);
        RequirePointer(count);
        *list = nullptr;
        *count = 0;
        std::vector<StoredMessage> stored;
        // stored is kept for BuildJoinedList, which gets both the single messages and their
        // joining.
        GSM::ListStoredMessages(device, stored);
        *list = BuildJoinedList(stored, JoinStoredMessages(stored), count);
    });
}

KtResult KtReadSmsMessageText(int index, char** text) {
    return Guarded([&](Device& device) {
        RequirePointer(text);
        *text = nullptr;
        const KtString whole = GSM::ReadSmsMessageText(device, index);
        // One byte more than Length() carries the terminator: a text of 3 characters takes 4
        // bytes. The block comes from malloc, so the caller releases it with free.
        char* copy = static_cast<char*>(std::malloc(whole.Length() + 1));
        // On failure *text stays nullptr, as set above.
        if (copy == nullptr) KtThrow(KtErrorOutOfMemory);
        std::memcpy(copy, whole.CStr(), whole.Length() + 1);
        *text = copy;
    });
}
