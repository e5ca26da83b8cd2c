// SPDX-License-Identifier: LGPL-2.1-or-later
#include "kite/frame/kt_string.h"

#include <strings.h>

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

constexpr int kMaxFormatted = 2048;

// n of 0 or less, or at least the length, keeps the whole text: "abcdef" with n 3 gives "abc".
// text must not be null, which is why callers pass it through OrEmpty.
char* CopyOf(const char* text, int n) {
    const int length = static_cast<int>(std::strlen(text));
    const int kept = (n > 0 && n < length) ? n : length;
    char* array = new char[kept + 1];
    std::memcpy(array, text, kept);
    array[kept] = '\0';
    return array;
}

const char* OrEmpty(const char* text) {
    return text ? text : "";
}

}  // namespace

// Every constructor allocates, so text_ is never null and is always an array this object owns.
KtString::KtString() : text_(CopyOf("", 0)) {}
KtString::KtString(const char* text) : text_(CopyOf(OrEmpty(text), 0)) {}
KtString::KtString(const char* text, int maxLength) : text_(CopyOf(OrEmpty(text), maxLength)) {}
KtString::KtString(const KtString& other) : text_(CopyOf(other.text_, 0)) {}

KtString& KtString::operator=(const KtString& other) {
    Assign(other);
    return *this;
}

KtString::~KtString() {
    delete[] text_;
}

int KtString::Length() const {
    return static_cast<int>(std::strlen(text_));
}

// The new array is always built before Adopt frees the old one. A source that points into text_,
// as in TrimLeft and Append, is therefore read while still valid.
void KtString::Adopt(char* array) {
    delete[] text_;
    text_ = array;
}

void KtString::Clear() {
    Adopt(CopyOf("", 0));
}

void KtString::Assign(const char* text, int n) {
    // Passing the string's own buffer returns without copying.
    if (text == text_) return;
    Adopt(CopyOf(OrEmpty(text), n));
}

void KtString::Assign(char c) {
    const char one[2] = {c, '\0'};
    Adopt(CopyOf(one, 0));
}

void KtString::Assign(const KtString& other) {
    Assign(other.text_);
}

void KtString::Append(const char* text) {
    text = OrEmpty(text);
    const size_t mine = std::strlen(text_);
    const size_t theirs = std::strlen(text);
    // The new array holds both parts plus the terminator, so appending the string to itself also
    // works.
    char* array = new char[mine + theirs + 1];
    std::memcpy(array, text_, mine);
    std::memcpy(array + mine, text, theirs);
    array[mine + theirs] = '\0';
    Adopt(array);
}

void KtString::Append(char c) {
    const char one[2] = {c, '\0'};
    Append(one);
}

void KtString::Format(const char* format, ...) {
    // With nothrow, running out of memory empties the string instead of throwing. Output is cut to
    // 2048 characters, and a null format prints "<Null>".
    char* array = new (std::nothrow) char[kMaxFormatted + 2];
    if (array == nullptr) {
        Clear();
        return;
    }
    va_list args;
    va_start(args, format);
    std::vsnprintf(array, kMaxFormatted + 1, format ? format : "<Null>", args);
    va_end(args);
    Adopt(array);
}

int KtString::Find(const char* text) const {
    const char* hit = std::strstr(text_, OrEmpty(text));
    return hit ? static_cast<int>(hit - text_) : -1;
}

int KtString::FindChar(char c) const {
    const char* hit = std::strchr(text_, c);
    // strchr would find the terminator for '\0'; that case gives -1 instead.
    return (hit && c != '\0') ? static_cast<int>(hit - text_) : -1;
}

// n of 0 or less compares whole strings.
int KtString::Compare(const char* text, int n) const {
    return n > 0 ? std::strncmp(text_, OrEmpty(text), n) : std::strcmp(text_, OrEmpty(text));
}

int KtString::CompareNoCase(const char* text, int n) const {
    return n > 0 ? strncasecmp(text_, OrEmpty(text), n) : strcasecmp(text_, OrEmpty(text));
}

void KtString::TrimRight(char c) {
    int length = Length();
    while (length > 0 && text_[length - 1] == c) --length;
    // Trimming shortens the string in place; the array is not reallocated.
    text_[length] = '\0';
}

void KtString::TrimLeft(char c) {
    const char* start = text_;
    while (*start != '\0' && *start == c) ++start;
    Adopt(CopyOf(start, 0));
}

// Positions outside the text are ignored, so the terminator cannot be overwritten.
void KtString::SetAt(int position, char c) {
    if (position < 0 || position >= Length()) return;
    text_[position] = c;
}

void KtString::ToUpper() {
    for (char* p = text_; *p != '\0'; ++p) {
        *p = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
    }
}

// Reserve drops the content: the string becomes empty in an array of size bytes.
void KtString::Reserve(int size) {
    if (size <= 0) return;
    char* array = new char[size];
    array[0] = '\0';
    Adopt(array);
}

KtString KtString::Left(int n) const {
    const int length = Length();
    // "abcdef".Left(2) gives "ab", and Left(10) gives the whole text.
    return KtString(text_, (n <= 0 || n >= length) ? 0 : n);
}

KtString KtString::Right(int n) const {
    if (n <= 0) return KtString();
    const int length = Length();
    // "abcdef".Right(2) starts at offset 4 and gives "ef". An n of at least the length gives the
    // whole text, and n of 0 or less gives an empty string.
    return KtString(text_ + (n >= length ? 0 : length - n));
}
