// SPDX-License-Identifier: LGPL-2.1-or-later
#include "kite/transport/line.h"

#include <cstring>
#include <new>

#include "kite/frame/result.h"
#include "kite/text/quoted_text.h"

namespace GSM {

namespace {

char* NewText(int size) {
    // One extra byte holds the terminator; an allocation failure raises KtErrorOutOfMemory instead
    // of std::bad_alloc.
    char* text = new (std::nothrow) char[size + 1];
    if (text == nullptr) KtThrow(KtErrorOutOfMemory);
    return text;
}

}  // namespace

Line::Line(const char* text) {
    if (text == nullptr) return;
    length_ = static_cast<int>(std::strlen(text));
    text_ = NewText(length_);
    std::memcpy(text_, text, length_ + 1);
}

Line::Line(const char* bytes, int count) {
    if (bytes == nullptr || count <= 0) return;
    // Room comes from ReceivedTextCapacity because converted quoted text can take more bytes than
    // were received.
    text_ = NewText(ReceivedTextCapacity(count));
    length_ = ConvertReceivedText(bytes, count, text_);
    text_[length_] = '\0';
    // If conversion leaves nothing, for example a lone escape, no buffer is kept, so HasText gives
    // 0 and Text gives "".
    if (length_ == 0) {
        delete[] text_;
        text_ = nullptr;
    }
}

Line::~Line() {
    delete[] text_;
}

}  // namespace GSM
