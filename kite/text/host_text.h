// SPDX-License-Identifier: LGPL-2.1-or-later
// Host text as whole characters of the process locale.
//
// In a single-byte locale (ISO 8859-15 and the like) a character is one
// byte and the byte conversions of gsm_charset.h apply unchanged. In a
// multibyte locale (UTF-8) a character takes one or more bytes; these
// functions walk, convert and cut such text without ever splitting a
// character.
#pragma once

#include <cstddef>

class KtString;

// Room for the bytes of one host character in any locale the library runs in.
constexpr int kMaxHostCharBytes = 8;

// True when the locale of the calling thread needs more than one byte for
// some characters.
bool HostLocaleIsMultibyte();

// One character read from host text.
struct HostChar {
    int unicode;  // its code point; -1 when it has none
    int bytes;    // how many bytes it took (at least 1 while text remains)
    bool valid;   // false for a byte sequence the locale does not allow
};

// Reads the character at text (at most length bytes remain). A sequence the
// locale does not allow counts as one invalid byte. In a single-byte locale
// every byte is one valid character, whose code point may be -1.
HostChar NextHostChar(const char* text, std::size_t length);

// False when the zero-terminated text holds a byte sequence the locale does
// not allow (a broken UTF-8 sequence); a null text is valid.
bool IsValidHostText(const char* text);

// The number of characters of the text (an invalid byte counts as one).
int HostTextCharacters(const char* text);

// The host form of code point u in out (room for kMaxHostCharBytes bytes);
// returns the number of bytes, 0 when the locale has no form for it.
int UnicodeToHostText(int u, char* out);
// Appends the host form of u to text; false when there is none.
bool AppendUnicode(KtString& text, int u);

// The length in bytes of the longest start of text that holds only whole
// characters and fits a field of size bytes with its terminator.
std::size_t HostTextCut(const char* text, std::size_t size);
// Copies that start into field and terminates it (size at least 1).
void CopyHostText(char* field, std::size_t size, const char* text);

// The length in bytes of the first characters characters of text (all of it
// when it has fewer).
std::size_t HostTextPrefix(const char* text, int characters);

// The UTF-16 units of host text: a character without a Unicode value gives
// 0xFFFF, one beyond the basic plane a surrogate pair. Returns the number of
// units; at most capacity are written to units (which may be null).
int HostTextToUtf16(const char* text, unsigned short* units, int capacity);

// True when every character of the text has an exact form in the GSM 7-bit
// alphabet (the base or the extension table), so 7-bit coding keeps it.
bool HostTextFitsGsm(const char* text);
