// Text handed to the caller's buffer: at most size - 1 characters, always
// terminated (size is at least 1).
#pragma once

#include <cstring>

#include "kite/frame/kt_string.h"

namespace GSM {

inline void CopyToBuffer(const KtString& text, char* buffer, unsigned size) {
    const std::size_t length = std::strlen(text.CStr());
    const std::size_t count = length < size - 1 ? length : size - 1;
    std::memcpy(buffer, text.CStr(), count);
    buffer[count] = '\0';
}

}  // namespace GSM
