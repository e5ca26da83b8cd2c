// SPDX-License-Identifier: LGPL-2.1-or-later
// KtGetPortHolder: who kept the card's command port from this library.
#include <algorithm>
#include <cstring>
#include <string>

#include "kite/frame/node_users.h"
#include "kite/kite.h"

KtResult KtGetPortHolder(char* buffer, int size) {
    if (buffer == nullptr || size < 2) return KtErrorInvalidArgument;
    const std::string sentence = KtPortHolderSentence();
    const size_t length = std::min(sentence.size(), static_cast<size_t>(size - 1));
    std::memcpy(buffer, sentence.data(), length);
    buffer[length] = '\0';
    return sentence.empty() ? KtErrorNotAvailable : KtSuccess;
}
