// SPDX-License-Identifier: LGPL-2.1-or-later
#include "kite/operations/operator_list.h"

#include <cstdlib>
#include <cstring>

#include "kite/frame/kt_string.h"
#include "kite/frame/log.h"
#include "kite/frame/result.h"
#include "kite/text/host_text.h"

namespace GSM {

namespace {

// Whole characters only, always terminated, the rest of the field zero.
void CopyCut(char* field, std::size_t fieldSize, const KtString& text) {
    std::memset(field, 0, fieldSize);
    CopyHostText(field, fieldSize, text.CStr());
}

}  // namespace

// A null grow function falls back to std::realloc, which matches the std::free in the destructor
// and Release's malloc'd block.
OperatorList::OperatorList(Grow grow) : grow_(grow != nullptr ? grow : &std::realloc) {}

OperatorList::~OperatorList() {
    std::free(records_);
}

void OperatorList::Add(int operatorCode, int status, const KtString& longName,
                       const KtString& shortName, int technology, const char* operatorDigits) {
    // The block grows by exactly one record per call, so n adds mean n grow calls; on the first
    // call records_ is null and realloc acts as malloc.
    void* grown = grow_(records_, (count_ + 1) * sizeof(OperatorRecord));
    if (grown == nullptr) {
        KtLog(KtLogError, "Kt: HandleScannedNetwork(): Out of memory");
        KtThrow(KtErrorOutOfMemory);
    }
    records_ = static_cast<OperatorRecord*>(grown);
    // Digits are stored only after the grow succeeded, keeping digits_ the same length as count_;
    // null digits become an empty string.
    digits_.emplace_back(operatorDigits != nullptr ? operatorDigits : "");
    OperatorRecord& record = records_[count_++];
    record.operatorCode = operatorCode;
    record.status = status;
    CopyCut(record.longName, sizeof record.longName, longName);
    CopyCut(record.shortName, sizeof record.shortName, shortName);
    record.accessTechnology = technology;
}

std::vector<std::string> OperatorList::TakeDigits() {
    std::vector<std::string> digits;
    // Swapping leaves digits_ empty while the records stay, so Digits(index) has nothing to index
    // afterwards.
    digits.swap(digits_);
    return digits;
}

OperatorRecord* OperatorList::Release(unsigned* count) {
    OperatorRecord* block = records_;
    *count = count_;
    digits_.clear();
    // Nulling the pointer hands ownership to the caller; the destructor then frees null, which
    // does nothing.
    records_ = nullptr;
    count_ = 0;
    return block;
}

}  // namespace GSM
