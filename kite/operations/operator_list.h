// SPDX-License-Identifier: LGPL-2.1-or-later
// The records of a network scan while it runs: one malloc'd block grown one
// record at a time, released again unless the scan hands it out.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "kite/operations/operator_record.h"

class KtString;

namespace GSM {

class OperatorList {
  public:
    // How the block grows; tests substitute one that fails.
    using Grow = void* (*)(void* block, std::size_t size);

    explicit OperatorList(Grow grow = nullptr);
    ~OperatorList();
    OperatorList(const OperatorList&) = delete;
    OperatorList& operator=(const OperatorList&) = delete;

    // Appends one network; the names are cut to the record's fields. A block
    // that cannot grow is logged and raises KtErrorOutOfMemory, keeping the
    // records collected so far (the destructor releases them).
    void Add(int operatorCode, int status, const KtString& longName, const KtString& shortName,
             int technology, const char* operatorDigits = "");

    unsigned Count() const { return count_; }
    const OperatorRecord& operator[](unsigned index) const { return records_[index]; }

    // The code's digits of record index as the card wrote them.
    const std::string& Digits(unsigned index) const { return digits_[index]; }

    // The digits of every record, in order, handed over and forgotten.
    std::vector<std::string> TakeDigits();

    // Hands the block to the caller (null when empty) and forgets it.
    OperatorRecord* Release(unsigned* count);

  private:
    Grow grow_;
    OperatorRecord* records_ = nullptr;
    unsigned count_ = 0;
    // Beside the records: the documented record has no field for them.
    std::vector<std::string> digits_;
};

}  // namespace GSM
