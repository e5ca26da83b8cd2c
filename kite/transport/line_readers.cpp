// SPDX-License-Identifier: LGPL-2.1-or-later
// The answer readers: each reads one field at the cursor and moves past it.
#include <climits>
#include <cstring>

#include "kite/frame/result.h"
#include "kite/transport/line.h"

namespace GSM {

namespace {

int IsDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

void Line::SkipBlanks() {
    while (!AtEnd() && text_[position_] == ' ') ++position_;
}

void Line::Expect(const char* prefix) {
    const int size = static_cast<int>(std::strlen(prefix));
    if (size == 0) return;
    if (length_ - position_ < size || std::memcmp(text_ + position_, prefix, size) != 0) {
        KtThrow(KtErrorUnexpectedAnswer);
    }
    position_ += size;
}

// <digits>: an unsigned decimal number, after optional blanks.
void Line::ReadInt(const IntTarget& target) {
    SkipBlanks();
    if (AtEnd() || !IsDigit(text_[position_])) {
        if (!target.optional) KtThrow(KtErrorUnexpectedAnswer);
        *target.value = target.defaultValue;
        return;
    }
    long long number = 0;
    while (!AtEnd() && IsDigit(text_[position_])) {
        number = number * 10 + (text_[position_] - '0');
        // A number that no int can hold is not an answer the card gives.
        if (number > INT_MAX) KtThrow(KtErrorUnexpectedAnswer);
        ++position_;
    }
    *target.value = static_cast<int>(number);
}

void Line::ExpectChar(char c) {
    if (AtEnd() || text_[position_] != c) KtThrow(KtErrorUnexpectedAnswer);
    ++position_;
}

int Line::OptionalChar(char c) {
    if (AtEnd() || text_[position_] != c) return 0;
    ++position_;
    return 1;
}

void Line::ReadRest(KtString& out) const {
    if (AtEnd()) {
        out.Clear();
        return;
    }
    out.Assign(text_ + position_, length_ - position_);
}

// "<text>": the text between a pair of double quotes, after optional blanks.
void Line::ReadQuoted(const QuotedString& target) {
    SkipBlanks();
    if (AtEnd() || text_[position_] != '"') {
        if (!target.IsOptional()) KtThrow(KtErrorUnexpectedAnswer);
        target.SetMissing();
        return;
    }
    const int start = position_ + 1;
    int end = start;
    while (end < length_ && text_[end] != '"') ++end;
    target.Assign(text_ + start, end - start);
    position_ = end < length_ ? end + 1 : end;
}

}  // namespace GSM
