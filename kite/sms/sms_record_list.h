// SPDX-License-Identifier: LGPL-2.1-or-later
// The message list handed to the application: a malloc'd array of records
// that grows one record at a time and is either handed out whole or
// released whole.
#pragma once

#include <cstddef>
#include <cstdlib>

#include "kite/sms/sms_record.h"

class SmsRecordList {
  public:
    using Allocator = void* (*)(std::size_t);

    // The application releases the array with free() (KtFreeMemory), so the
    // allocator must be malloc or behave like it; tests pass a failing one.
    explicit SmsRecordList(Allocator allocate = std::malloc) : allocate_(allocate) {}
    ~SmsRecordList() { std::free(records_); }
    SmsRecordList(const SmsRecordList&) = delete;
    SmsRecordList& operator=(const SmsRecordList&) = delete;

    // A new zeroed last record. Raises KtErrorOutOfMemory, keeping the
    // records so far, when the larger block cannot be had.
    SmsRecord& Grow();

    int Count() const { return count_; }
    const SmsRecord* Records() const { return records_; }

    // Hands the array to the caller (null for an empty list) and forgets it.
    SmsRecord* Release(int* count);

  private:
    Allocator allocate_;
    SmsRecord* records_ = nullptr;
    int count_ = 0;
};
