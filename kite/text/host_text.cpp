// SPDX-License-Identifier: LGPL-2.1-or-later
#include "kite/text/host_text.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "kite/frame/kt_string.h"
#include "kite/text/gsm_charset.h"
#include "kite/text/gsm_tables.h"

bool HostLocaleIsMultibyte() {
    // MB_CUR_MAX is the most bytes one character takes in the current LC_CTYPE.
    return MB_CUR_MAX > 1;
}

namespace {

// Every locale the library runs in (C, UTF-8 and the single-byte sets)
// keeps ASCII as it is: such a character needs no system conversion.
bool IsAscii(int c) {
    return c >= 0 && c < 0x80;
}

// The bytes of the character at text (length bytes remain, at least one),
// without a call for ASCII.
std::size_t CharacterBytes(const char* text, std::size_t length) {
    // NextHostChar gives at least one byte whenever length is above zero, so loops that add this
    // result always advance.
    return IsAscii(static_cast<unsigned char>(text[0])) ? 1 : NextHostChar(text, length).bytes;
}

}  // namespace

HostChar NextHostChar(const char* text, std::size_t length) {
    // Empty input is the only case with zero bytes.
    if (length == 0) return HostChar{-1, 0, true};
    const unsigned char first = static_cast<unsigned char>(text[0]);
    if (IsAscii(first)) return HostChar{first, 1, true};
    // In a single-byte locale each byte is one valid character, even when HostToUnicode finds no
    // code point (-1).
    if (!HostLocaleIsMultibyte()) return HostChar{HostToUnicode(text[0]), 1, true};
    std::mbstate_t state{};
    wchar_t wide = 0;
    const std::size_t used = std::mbrtowc(&wide, text, length, &state);
    // An incomplete sequence at the end (-2) and an invalid one (-1) both count as one bad byte,
    // so the walk picks up again at the next byte.
    if (used == static_cast<std::size_t>(-1) || used == static_cast<std::size_t>(-2)) {
        return HostChar{-1, 1, false};
    }
    // mbrtowc gives 0 for the terminator; it still is one byte of text.
    return HostChar{static_cast<int>(wide), used == 0 ? 1 : static_cast<int>(used), true};
}

bool IsValidHostText(const char* text) {
    // In a single-byte locale every byte is a character, so there is nothing to walk.
    if (text == nullptr || !HostLocaleIsMultibyte()) return true;
    const std::size_t length = std::strlen(text);
    for (std::size_t at = 0; at < length;) {
        const HostChar c = NextHostChar(text + at, length - at);
        if (!c.valid) return false;
        at += c.bytes;
    }
    return true;
}

int HostTextCharacters(const char* text) {
    if (text == nullptr) return 0;
    const std::size_t length = std::strlen(text);
    int count = 0;
    // count rises once per character, and each invalid byte counts as one.
    for (std::size_t at = 0; at < length; ++count) at += CharacterBytes(text + at, length - at);
    return count;
}

int UnicodeToHostText(int u, char* out) {
    if (u < 0) return 0;
    if (IsAscii(u)) {
        out[0] = static_cast<char>(u);
        return 1;
    }
    if (!HostLocaleIsMultibyte()) {
        const int byte = UnicodeToHost(u);
        if (byte < 0) return 0;
        out[0] = static_cast<char>(byte);
        return 1;
    }
    char bytes[MB_LEN_MAX];
    std::mbstate_t state{};
    const std::size_t made = std::wcrtomb(bytes, static_cast<wchar_t>(u), &state);
    // made 0 and forms longer than kMaxHostCharBytes count as no form, so out never receives more
    // than its 8 bytes of room.
    if (made == static_cast<std::size_t>(-1) || made == 0 ||
        made > static_cast<std::size_t>(kMaxHostCharBytes)) {
        return 0;
    }
    std::memcpy(out, bytes, made);
    return static_cast<int>(made);
}

bool AppendUnicode(KtString& text, int u) {
    char bytes[kMaxHostCharBytes + 1];
    const int n = UnicodeToHostText(u, bytes);
    if (n == 0) return false;
    // The form is terminated before it is appended.
    bytes[n] = '\0';
    text.Append(bytes);
    return true;
}

std::size_t HostTextCut(const char* text, std::size_t size) {
    if (text == nullptr || size == 0) return 0;
    const std::size_t room = size - 1;
    // Reading at most room plus one character's bytes is enough to know whether the text fits and
    // to see a character that crosses the limit, without scanning a long text to its end.
    const std::size_t length = strnlen(text, room + kMaxHostCharBytes);
    if (length <= room) return length;
    if (!HostLocaleIsMultibyte()) return room;
    std::size_t at = 0;
    // Example: size 5 (room 4) and UTF-8 "abcé" (5 bytes): a, b and c bring at to 3, é needs 2 and
    // 3+2 exceeds 4, so the cut is 3 bytes.
    while (at < length) {
        const std::size_t bytes = CharacterBytes(text + at, length - at);
        if (at + bytes > room) break;
        at += bytes;
    }
    return at;
}

void CopyHostText(char* field, std::size_t size, const char* text) {
    if (field == nullptr || size == 0) return;
    const std::size_t length = HostTextCut(text, size);
    // length is at most size-1, so the terminator always fits; a null text leaves an empty field.
    if (length > 0) std::memcpy(field, text, length);
    field[length] = '\0';
}

std::size_t HostTextPrefix(const char* text, int characters) {
    if (text == nullptr) return 0;
    const std::size_t length = std::strlen(text);
    // One byte is one character.
    if (!HostLocaleIsMultibyte()) {
        // A count of zero or below gives 0 in both branches.
        return characters <= 0 ? 0 : std::min(length, static_cast<std::size_t>(characters));
    }
    std::size_t at = 0;
    for (int n = 0; n < characters && at < length; ++n)
        at += CharacterBytes(text + at, length - at);
    return at;
}

int HostTextToUtf16(const char* text, unsigned short* units, int capacity) {
    if (text == nullptr) return 0;
    const std::size_t length = std::strlen(text);
    int n = 0;
    auto put = [&](int unit) {
        // n counts every unit, written or not, so a call with null units returns the size needed.
        if (units != nullptr && n < capacity) units[n] = static_cast<unsigned short>(unit);
        ++n;
    };
    for (std::size_t at = 0; at < length;) {
        const unsigned char first = static_cast<unsigned char>(text[at]);
        if (IsAscii(first)) {
            put(first);
            ++at;
            continue;
        }
        const HostChar c = NextHostChar(text + at, length - at);
        at += c.bytes;
        if (!c.valid || c.unicode < 0 || c.unicode > 0x10FFFF) {
            put(0xFFFF);
        } else if (c.unicode > 0xFFFF) {
            // Example: U+1F600 minus 0x10000 is 0xF600, giving 0xD800+0x3D = 0xD83D and
            // 0xDC00+0x200 = 0xDE00.
            put(0xD800 + ((c.unicode - 0x10000) >> 10));
            put(0xDC00 + ((c.unicode - 0x10000) & 0x3FF));
        } else {
            put(c.unicode);
        }
    }
    return n;
}

bool HostTextFitsGsm(const char* text) {
    if (text == nullptr) return true;
    const std::size_t length = std::strlen(text);
    for (std::size_t at = 0; at < length;) {
        const HostChar c = NextHostChar(text + at, length - at);
        at += c.bytes;
        // An invalid byte or one without a code point cannot be sent in 7-bit form; a null or
        // empty text counts as fitting.
        if (!c.valid || c.unicode < 0) return false;
        int extension = 0;
        const int code = UnicodeToGsm(c.unicode, &extension);
        if (code < 0) return false;
        // A folded letter (à sent as a) would change the text.
        if ((extension ? GSM::GsmExtensionToUnicode(code) : GSM::GsmCodeToUnicode(code)) !=
            c.unicode)
            return false;
    }
    return true;
}
