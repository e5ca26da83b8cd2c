// SPDX-License-Identifier: LGPL-2.1-or-later
#include "kite/sms/sms_record_list.h"

#include <cstring>

#include "kite/frame/result.h"

SmsRecord& SmsRecordList::Grow() {
    // The array grows by exactly one record per call, copying all earlier ones each time.
    auto* grown = static_cast<SmsRecord*>(allocate_((count_ + 1) * sizeof(SmsRecord)));
    if (grown == nullptr) KtThrow(KtErrorOutOfMemory);
    if (count_ > 0) std::memcpy(grown, records_, count_ * sizeof(SmsRecord));
    // The old block is freed only after the copy succeeded; when the allocation fails the throw
    // leaves records_ and count_ as they were.
    std::free(records_);
    records_ = grown;
    SmsRecord& last = records_[count_++];
    std::memset(&last, 0, sizeof last);
    return last;
}

SmsRecord* SmsRecordList::Release(int* count) {
    SmsRecord* records = records_;
    *count = count_;
    // Forgetting the array makes the destructor free nullptr, so ownership passes to the caller.
    records_ = nullptr;
    count_ = 0;
    return records;
}
