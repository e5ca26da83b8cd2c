// SPDX-License-Identifier: LGPL-2.1-or-later
#include "kite/text/gsm_string.h"

#include <climits>
#include <cstring>
#include <new>

#include "kite/frame/kt_string.h"
#include "kite/text/gsm_charset.h"
#include "kite/text/gsm_tables.h"
#include "kite/text/host_text.h"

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

namespace {

// The GSM entry (as in HostCharsetTable::hostToGsm) of each character of
// host text, in order; a single-byte locale reads the byte table.
template <typename Visit>
void ForEachGsmEntry(const HostCharsetTable& table, const char* text, Visit&& visit) {
    if (!table.multibyte) {
        for (const char* p = text; *p; ++p) visit(table.hostToGsm[static_cast<unsigned char>(*p)]);
        return;
    }
    const std::size_t length = std::strlen(text);
    for (std::size_t at = 0; at < length;) {
        // An ASCII byte is a whole character in every locale: its byte
        // entry holds the answer.
        const unsigned char first = static_cast<unsigned char>(text[at]);
        if (first < 0x80) {
            visit(table.hostToGsm[first]);
            ++at;
            continue;
        }
        const HostChar c = NextHostChar(text + at, length - at);
        at += c.bytes;
        int extension = 0;
        const int code = c.valid ? UnicodeToGsm(c.unicode, &extension) : -1;
        visit(code < 0 ? -1 : code + (extension ? HostCharsetTable::kExtensionFlag : 0));
    }
}

}  // namespace

void GsmString::Assign(const char* hostText) {
    Clear();
    if (hostText == nullptr) return;
    const HostCharsetTable& table = CurrentHostCharsetTable();
    // Two passes: the exact length first, so the array is allocated once.
    int count = 0;
    ForEachGsmEntry(table, hostText, [&](int entry) {
        if (entry >= 0) count += entry >= HostCharsetTable::kExtensionFlag ? 2 : 1;
    });
    if (count == 0) return;
    data_ = new (std::nothrow) char[count];
    if (data_ == nullptr) return;
    capacity_ = count;
    ForEachGsmEntry(table, hostText, [&](int entry) {
        if (entry < 0) return;
        if (entry >= HostCharsetTable::kExtensionFlag) {
            data_[length_++] = static_cast<char>(GSM::kEscape);
            data_[length_++] = static_cast<char>(entry - HostCharsetTable::kExtensionFlag);
        } else {
            data_[length_++] = static_cast<char>(entry);
        }
    });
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
    const int capacity = length_ * HostCharsetTable::kMaxForm + 1;
    char* text = new (std::nothrow) char[capacity];
    if (text == nullptr) return;
    ToHostText(text, capacity);
    out.Assign(text);
    delete[] text;
}

int GsmString::ToHostText(char* out, int capacity) const {
    return GsmCodesToHostText(data_, length_, INT_MAX, out, capacity);
}

int GsmCodesToHostText(const char* codes, int count, int maxCharacters, char* out, int capacity) {
    if (out == nullptr || capacity <= 0) return 0;
    const HostCharsetTable& table = CurrentHostCharsetTable();
    int n = 0;
    int characters = 0;
    int escaped = 0;
    if (!table.multibyte) {
        // A host form is one byte or none: the same loop without copying
        // forms of any length.
        const int room = capacity - 1 < maxCharacters ? capacity - 1 : maxCharacters;
        for (int i = 0; i < count && n < room; ++i) {
            const int code = codes[i] & 0x7F;
            if (code == GSM::kEscape) {
                escaped = 1;
                continue;
            }
            const char form = table.gsmToHostText[escaped][code][0];
            const bool has = table.gsmToHostLength[escaped][code] > 0;
            escaped = 0;
            if (has && form != '\0') out[n++] = form;
        }
        out[n] = '\0';
        return n;
    }
    for (int i = 0; i < count && characters < maxCharacters; ++i) {
        const int code = codes[i] & 0x7F;
        if (code == GSM::kEscape) {
            escaped = 1;
            continue;
        }
        const int length = table.gsmToHostLength[escaped][code];
        const char* form = table.gsmToHostText[escaped][code];
        escaped = 0;
        // A character that does not fit whole ends the text: no field ever
        // holds part of one.
        if (n + length > capacity - 1) break;
        // A host byte 0 would end the text early; no table entry gives one.
        if (length == 0 || form[0] == '\0') continue;
        if (length == 1) {
            out[n] = form[0];  // most codes are ASCII
        } else {
            std::memcpy(out + n, form, length);
        }
        n += length;
        ++characters;
    }
    out[n] = '\0';
    return n;
}
