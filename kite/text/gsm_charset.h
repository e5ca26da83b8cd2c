// SPDX-License-Identifier: LGPL-2.1-or-later
// The GSM 7-bit default alphabet and the host's single-byte character set.
//
// Quoted text in commands and answers travels in the GSM alphabet; the host
// side works in single bytes of the process locale. Characters without a
// form on the other side are left out; conversions never fail as a whole.
#pragma once

#include <cstdint>

// The GSM code of host byte c, or -1. *isExtension becomes 1 when the code
// belongs to the extension table (it is then sent as ESC followed by it).
int HostCharToGsm(char c, int* isExtension);

// The host byte (0..255) of a GSM code, read in the extension table when
// escaped is set, or -1 when either side has no form for it.
int GsmToHostChar(int code, int escaped);

// The GSM code of a code point, or -1; *isExtension as for HostCharToGsm.
int UnicodeToGsm(int u, int* isExtension);

// Unicode of a single host byte in the current locale; 0 for 0, -1 when the
// byte is not a complete character on its own.
int HostToUnicode(char c);
// The single host byte of a Unicode code point, or -1 when the locale needs
// none or several bytes for it.
int UnicodeToHost(int u);

// The two conversions above for every host byte and GSM code of the
// current locale, so loops over whole texts pay one locale check instead of
// a system conversion per character. Entries: HostCharToGsm as the code
// with kExtensionFlag added for an extension character, or -1;
// GsmToHostChar by [escaped][code].
// gsmToHostText holds the whole host form of each code (several bytes in a
// multibyte locale), gsmToHostLength its length (0: none).
struct HostCharsetTable {
    static constexpr int kExtensionFlag = 0x100;
    static constexpr int kMaxForm = 8;
    std::int16_t hostToGsm[256];
    std::int16_t gsmToHost[2][128];
    char gsmToHostText[2][128][kMaxForm];
    std::uint8_t gsmToHostLength[2][128];
    bool multibyte;
};
// Valid on the calling thread until the locale changes.
const HostCharsetTable& CurrentHostCharsetTable();
