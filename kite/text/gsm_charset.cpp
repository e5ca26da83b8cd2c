// SPDX-License-Identifier: LGPL-2.1-or-later
#include "kite/text/gsm_charset.h"

#include <locale.h>

#include <climits>
#include <cwchar>
#include <string>

#include "kite/text/gsm_tables.h"
#include "kite/text/host_text.h"

namespace {

// The table lookups composed with the elementary conversions; the cache
// below only stores their results.
int ConvertHostCharToGsm(char c, int* isExtension) {
    // The host byte goes to Unicode through the locale, then to a GSM code through the Latin,
    // Greek and extension tables; a byte that is not a whole character gives -1 at the first step,
    // and UnicodeToGsm passes that -1 on.
    return UnicodeToGsm(HostToUnicode(c), isExtension);
}

int ConvertGsmToHostChar(int code, int escaped) {
    // The result is -1 when the GSM table has no entry or when the locale needs other than exactly
    // one byte for the code point (UnicodeToHost).
    const int u = escaped ? GSM::GsmExtensionToUnicode(code) : GSM::GsmCodeToUnicode(code);
    if (u < 0) return -1;
    return UnicodeToHost(u);
}

// The whole host form of a code into out; its length, 0 when none.
int ConvertGsmToHostText(int code, int escaped, char* out) {
    const int u = escaped ? GSM::GsmExtensionToUnicode(code) : GSM::GsmCodeToUnicode(code);
    if (u < 0) return 0;
    return UnicodeToHostText(u, out);
}

// Fills all 256 host bytes and both 128-code GSM tables; an extension code is stored with
// kExtensionFlag (0x100) added, so one int16 holds code and table: extension code 0x14 becomes
// 0x114, and HostCharToGsm subtracts the flag again.
void Build(HostCharsetTable& table) {
    for (int b = 0; b < 256; ++b) {
        int extension = 0;
        const int code = ConvertHostCharToGsm(static_cast<char>(b), &extension);
        table.hostToGsm[b] = static_cast<std::int16_t>(
            code < 0 ? -1 : code + (extension ? HostCharsetTable::kExtensionFlag : 0));
    }
    table.multibyte = HostLocaleIsMultibyte();
    for (int escaped = 0; escaped < 2; ++escaped) {
        for (int code = 0; code < 128; ++code) {
            table.gsmToHost[escaped][code] =
                static_cast<std::int16_t>(ConvertGsmToHostChar(code, escaped));
            // UnicodeToHostText writes at most kMaxHostCharBytes bytes, the same as kMaxForm, so
            // each form fits its slot.
            table.gsmToHostLength[escaped][code] = static_cast<std::uint8_t>(
                ConvertGsmToHostText(code, escaped, table.gsmToHostText[escaped][code]));
        }
    }
}

}  // namespace

// *isExtension is cleared first, so every -1 return leaves it 0.
int UnicodeToGsm(int u, int* isExtension) {
    if (isExtension) *isExtension = 0;
    if (u < 0) return -1;
    int code = GSM::LatinToGsm(u);
    if (code < 0) code = GSM::GreekToGsm(u);
    // The basic table is tried before the extension, so a code point in both is sent as one basic
    // code rather than ESC and a code.
    if (code >= 0) return code;
    code = GSM::UnicodeToGsmExtension(u);
    if (code >= 0 && isExtension) *isExtension = 1;
    return code;
}

namespace {

// One table per thread, rebuilt when the process locale's character-type
// name changes. A thread with a locale of its own gets a fresh table on
// every call, so it is never served another locale's answers.
struct CachedTable {
    std::string localeName;
    bool built = false;
    HostCharsetTable table;
};

thread_local CachedTable gCached;
thread_local HostCharsetTable gUncached;

}  // namespace

const HostCharsetTable& CurrentHostCharsetTable() {
    const char* name = setlocale(LC_CTYPE, nullptr);
    // uselocale(0) only queries; any answer other than LC_GLOBAL_LOCALE is a locale of this
    // thread, which the process locale name does not describe, so the table is rebuilt into
    // gUncached on every call.
    if (uselocale(static_cast<locale_t>(0)) != LC_GLOBAL_LOCALE || name == nullptr) {
        Build(gUncached);
        return gUncached;
    }
    // The name is kept as a std::string copy because a later setlocale call may overwrite the
    // string it returned.
    if (!gCached.built || gCached.localeName != name) {
        Build(gCached.table);
        gCached.localeName = name;
        gCached.built = true;
    }
    return gCached.table;
}

int HostToUnicode(char c) {
    if (c == '\0') return 0;
    std::mbstate_t state{};
    wchar_t wide = 0;
    // One byte with a fresh state: -2 (the byte only starts a longer sequence) and -1 (invalid)
    // both give -1.
    const std::size_t used = std::mbrtowc(&wide, &c, 1, &state);
    if (used == static_cast<std::size_t>(-1) || used == static_cast<std::size_t>(-2)) return -1;
    return static_cast<int>(wide);
}

int UnicodeToHost(int u) {
    if (u < 0) return -1;
    std::mbstate_t state{};
    char bytes[MB_LEN_MAX];
    const std::size_t made = std::wcrtomb(bytes, static_cast<wchar_t>(u), &state);
    // Only a one-byte form counts; a multibyte form or failure gives -1, and the unsigned char
    // cast keeps the result in 0..255.
    if (made != 1) return -1;
    return static_cast<unsigned char>(bytes[0]);
}

int HostCharToGsm(char c, int* isExtension) {
    const int entry = CurrentHostCharsetTable().hostToGsm[static_cast<unsigned char>(c)];
    // A -1 entry is below the flag, so it reads as not an extension and returns -1.
    const int extension = entry >= HostCharsetTable::kExtensionFlag;
    if (isExtension) *isExtension = extension;
    return entry < 0 ? -1 : entry - (extension ? HostCharsetTable::kExtensionFlag : 0);
}

int GsmToHostChar(int code, int escaped) {
    // Bounds are checked before indexing, and escaped is folded to 0 or 1 for the row.
    if (code < 0 || code > 127) return -1;
    return CurrentHostCharsetTable().gsmToHost[escaped ? 1 : 0][code];
}
