// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/lib/gsm_alphabet.h"

#include <functional>

namespace cardsim {
namespace {

// The septet that switches the next septet to the extension table.
constexpr char kEscape = 0x1B;

// The default alphabet, indexed by septet.
constexpr char32_t kDefaultTable[128] = {
    U'@',      U'\u00A3', U'$',      U'\u00A5', U'\u00E8', U'\u00E9', U'\u00F9', U'\u00EC',
    U'\u00F2', U'\u00C7', U'\n',     U'\u00D8', U'\u00F8', U'\r',     U'\u00C5', U'\u00E5',
    U'\u0394', U'_',      U'\u03A6', U'\u0393', U'\u039B', U'\u03A9', U'\u03A0', U'\u03A8',
    U'\u03A3', U'\u0398', U'\u039E', 0,         U'\u00C6', U'\u00E6', U'\u00DF', U'\u00C9',
    U' ',      U'!',      U'"',      U'#',      U'\u00A4', U'%',      U'&',      U'\'',
    U'(',      U')',      U'*',      U'+',      U',',      U'-',      U'.',      U'/',
    U'0',      U'1',      U'2',      U'3',      U'4',      U'5',      U'6',      U'7',
    U'8',      U'9',      U':',      U';',      U'<',      U'=',      U'>',      U'?',
    U'\u00A1', U'A',      U'B',      U'C',      U'D',      U'E',      U'F',      U'G',
    U'H',      U'I',      U'J',      U'K',      U'L',      U'M',      U'N',      U'O',
    U'P',      U'Q',      U'R',      U'S',      U'T',      U'U',      U'V',      U'W',
    U'X',      U'Y',      U'Z',      U'\u00C4', U'\u00D6', U'\u00D1', U'\u00DC', U'\u00A7',
    U'\u00BF', U'a',      U'b',      U'c',      U'd',      U'e',      U'f',      U'g',
    U'h',      U'i',      U'j',      U'k',      U'l',      U'm',      U'n',      U'o',
    U'p',      U'q',      U'r',      U's',      U't',      U'u',      U'v',      U'w',
    U'x',      U'y',      U'z',      U'\u00E4', U'\u00F6', U'\u00F1', U'\u00FC', U'\u00E0',
};

// One extension-table entry: the septet that follows ESC, and the code point it stands for.
struct Extension {
    char code;
    char32_t cp;
};

// The extension table: reached through ESC.
constexpr Extension kExtensionTable[] = {
    {0x0A, U'\f'}, {0x14, U'^'}, {0x28, U'{'}, {0x29, U'}'}, {0x2F, U'\\'},
    {0x3C, U'['},  {0x3D, U'~'}, {0x3E, U']'}, {0x40, U'|'}, {0x65, U'\u20AC'},
};

// Searches the default table first, so a character found there always takes one byte. Only then
// does it try the extension table for an ESC pair, and anything found in neither becomes '?'.
void AppendGsm(std::string* out, char32_t cp) {
    for (int i = 0; i < 128; ++i) {
        // The ESC slot is skipped so that no character is ever written as a bare ESC, which a
        // reader would take as the start of a pair.
        if (i != kEscape && kDefaultTable[i] == cp) {
            out->push_back(static_cast<char>(i));
            return;
        }
    }
    for (const Extension& e : kExtensionTable) {
        if (e.cp == cp) {
            out->push_back(kEscape);
            out->push_back(e.code);
            return;
        }
    }
    out->push_back('?');
}

// Converts only the text between a pair of quotes and copies quote marks and everything outside
// them. For +X: "ab",1 the text ab is passed to convert when the closing quote arrives, giving +X:
// "<converted>",1.
std::string ConvertQuoted(const std::string& line,
                          const std::function<std::string(const std::string&)>& convert) {
    std::string out;
    std::string quoted;
    bool inQuotes = false;
    for (char c : line) {
        if (c == '"') {
            if (inQuotes) {
                out += convert(quoted);
                quoted.clear();
            }
            inQuotes = !inQuotes;
            out.push_back(c);
        } else if (inQuotes) {
            quoted.push_back(c);
        } else {
            out.push_back(c);
        }
    }
    out += convert(quoted);  // an unterminated quote runs to the end of the line
    return out;
}

}  // namespace

// Decodes one sequence of two to four bytes when all its continuation bytes are present; otherwise
// it returns the lead byte's value and moves on one byte. For C3 A9, extra is 1 and the lead gives
// 0xC3 & 0x1F = 0x03. Adding A9's low six bits gives 0x03 << 6 | 0x29 = 0xE9, with *pos advanced
// by 2.
char32_t NextCodePoint(const std::string& text, size_t* pos) {
    unsigned char c = static_cast<unsigned char>(text[*pos]);
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    // The bound check needs every continuation byte to lie inside the string, so a sequence cut
    // off at the end falls back to single bytes.
    if (c >= 0x80 && extra > 0 && *pos + extra < text.size()) {
        char32_t cp = c & (0x3F >> extra);
        size_t i = 1;
        for (; i <= static_cast<size_t>(extra); ++i) {
            unsigned char cc = static_cast<unsigned char>(text[*pos + i]);
            if ((cc & 0xC0) != 0x80) break;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // i reaches extra + 1 only when no continuation byte failed the 10xxxxxx test.
        if (i == static_cast<size_t>(extra) + 1) {
            *pos += i;
            return cp;
        }
    }
    ++*pos;
    return c;
}

// Encodes in one to four bytes chosen by range, the reverse of NextCodePoint; 0xE9 becomes 0xC0 |
// 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
void AppendUtf8(std::string* out, char32_t cp) {
    if (cp < 0x80) {
        out->push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out->push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out->push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out->push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out->push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

std::string Utf8ToGsm(const std::string& utf8) {
    std::string out;
    size_t pos = 0;
    while (pos < utf8.size()) AppendGsm(&out, NextCodePoint(utf8, &pos));
    return out;
}

std::string GsmToUtf8(const std::string& gsm) {
    std::string out;
    for (size_t i = 0; i < gsm.size(); ++i) {
        // The high bit is masked off, so byte 0xC1 is read as septet 0x41.
        char septet = static_cast<char>(gsm[i] & 0x7F);
        if (septet != kEscape) {
            AppendUtf8(&out, kDefaultTable[static_cast<int>(septet)]);
            continue;
        }
        if (i + 1 >= gsm.size()) break;  // a trailing ESC carries nothing
        char code = static_cast<char>(gsm[++i] & 0x7F);
        char32_t cp = U' ';
        for (const Extension& e : kExtensionTable) {
            if (e.code == code) cp = e.cp;
        }
        AppendUtf8(&out, cp);
    }
    return out;
}

std::string QuotedUtf8ToGsm(const std::string& line) {
    return ConvertQuoted(line, Utf8ToGsm);
}

std::string QuotedGsmToUtf8(const std::string& line) {
    return ConvertQuoted(line, GsmToUtf8);
}

}  // namespace cardsim
