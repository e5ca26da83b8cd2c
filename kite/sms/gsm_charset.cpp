/*
 * Converts single characters between host multibyte text (as the C library's current locale reads
 * it), Unicode code points and GSM 7-bit codes; each function returns -1 for a character with no
 * form on the other side.
 */
#include "kite/sms/gsm_charset.h"

#include <climits>
#include <cwchar>

#include "kite/sms/gsm_tables.h"

int HostToUnicode(char c) {
    if (c == '\0') return 0;
    std::mbstate_t state{};
    wchar_t wide = 0;
    // Only one byte is offered, so a byte that merely starts a longer sequence (-2) fails just
    // like an invalid one.
    const std::size_t used = std::mbrtowc(&wide, &c, 1, &state);
    if (used == static_cast<std::size_t>(-1) || used == static_cast<std::size_t>(-2)) return -1;
    return static_cast<int>(wide);
}

int UnicodeToHost(int u) {
    if (u < 0) return -1;
    std::mbstate_t state{};
    char bytes[MB_LEN_MAX];
    const std::size_t made = std::wcrtomb(bytes, static_cast<wchar_t>(u), &state);
    if (made != 1) return -1;
    return static_cast<unsigned char>(bytes[0]);
}

int HostCharToGsm(char c, int* isExtension) {
    if (isExtension) *isExtension = 0;
    const int u = HostToUnicode(c);
    if (u < 0) return -1;
    // The Latin table is tried first, then the Greek one; the extension table is used only after
    // both fail, and isExtension is then set.
    int code = GSM::LatinToGsm(u);
    if (code < 0) code = GSM::GreekToGsm(u);
    if (code >= 0) return code;
    code = GSM::UnicodeToGsmExtension(u);
    if (code >= 0 && isExtension) *isExtension = 1;
    return code;
}

int GsmToHostChar(int code, int escaped) {
    const int u = escaped ? GSM::GsmExtensionToUnicode(code) : GSM::GsmCodeToUnicode(code);
    if (u < 0) return -1;
    return UnicodeToHost(u);
}
