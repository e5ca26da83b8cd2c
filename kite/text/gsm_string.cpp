#include "kite/text/gsm_string.h"

#include <cstring>
#include <new>

#include "kite/frame/kt_string.h"
#include "kite/text/gsm_charset.h"
#include "kite/text/gsm_tables.h"

GsmString::~GsmString() {
    Clear();
}

void GsmString::Clear() {
    delete[] data_;
    data_ = nullptr;
    length_ = 0;
    capacity_ = 0;
}

bool GsmString::Grow(int extra) {
    if (length_ + extra <= capacity_) return true;
    int capacity = capacity_ > 0 ? capacity_ : 16;
    while (capacity < length_ + extra) capacity *= 2;
    char* grown = new (std::nothrow) char[capacity];
    if (grown == nullptr) return false;
    if (length_ > 0) std::memcpy(grown, data_, length_);
    delete[] data_;
    data_ = grown;
    capacity_ = capacity;
    return true;
}

void GsmString::Assign(const char* hostText) {
    Clear();
    if (hostText == nullptr) return;
    const HostCharsetTable& table = CurrentHostCharsetTable();
    // Two passes: the exact length first, so the array is allocated once.
    int count = 0;
    for (const char* p = hostText; *p; ++p) {
        const int entry = table.hostToGsm[static_cast<unsigned char>(*p)];
        if (entry >= 0) count += entry >= HostCharsetTable::kExtensionFlag ? 2 : 1;
    }
    if (count == 0) return;
    data_ = new (std::nothrow) char[count];
    if (data_ == nullptr) return;
    capacity_ = count;
    for (const char* p = hostText; *p; ++p) {
        const int entry = table.hostToGsm[static_cast<unsigned char>(*p)];
        if (entry < 0) continue;
        if (entry >= HostCharsetTable::kExtensionFlag) {
            data_[length_++] = static_cast<char>(GSM::kEscape);
            data_[length_++] = static_cast<char>(entry - HostCharsetTable::kExtensionFlag);
        } else {
            data_[length_++] = static_cast<char>(entry);
        }
    }
}

void GsmString::Append(const char* bytes, int count) {
    if (bytes == nullptr || count < 0) return;
    if (count == 0) count = static_cast<int>(std::strlen(bytes));
    if (count == 0 || !Grow(count)) return;
    std::memcpy(data_ + length_, bytes, count);
    length_ += count;
}

void GsmString::AppendCode(char code) {
    if (!Grow(1)) return;
    data_[length_++] = code;
}

void GsmString::ToHostText(KtString& out) const {
    out.Clear();
    if (length_ == 0) return;
    char* text = new (std::nothrow) char[length_ + 1];
    if (text == nullptr) return;
    ToHostText(text, length_ + 1);
    out.Assign(text);
    delete[] text;
}

int GsmString::ToHostText(char* out, int capacity) const {
    if (out == nullptr || capacity <= 0) return 0;
    const HostCharsetTable& table = CurrentHostCharsetTable();
    int n = 0;
    int escaped = 0;
    for (int i = 0; i < length_ && n < capacity - 1; ++i) {
        const int code = data_[i] & 0x7F;
        if (code == GSM::kEscape) {
            escaped = 1;
            continue;
        }
        const int host = table.gsmToHost[escaped][code];
        escaped = 0;
        // A host byte 0 would end the text early; no table entry gives one.
        if (host > 0) out[n++] = static_cast<char>(host);
    }
    out[n] = '\0';
    return n;
}
