// SPDX-License-Identifier: LGPL-2.1-or-later
#include "kite/sms/sms_address.h"

#include <cstring>

#include "kite/sms/pdu_hex.h"

namespace {

constexpr int kTypeInternational = 0x91;
constexpr int kTypeUnknown = 0x81;

// The keypad digit of a letter.
int KeypadDigit(char c) {
    static const char kKeys[] = "22233344455566677778889999";
    const char upper = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    // Only called with a letter; the upper-case index picks its key, so 'k' becomes 'K', index 10,
    // digit 5.
    return kKeys[upper - 'A'] - '0';
}

// Callers never pass the terminator.
bool IsSeparator(char c) {
    switch (c) {
        case ' ':
        case '\t':
        case '\r':
        case '\n':
        case '(':
        case ')':
        case '-':
        case '.':
        case '/':
        case '[':
        case ']':
            return true;
        default:
            return false;
    }
}

bool IsLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

}  // namespace

SmsAddress ParseAddressText(const char* text) {
    SmsAddress address;
    // A null text gives the empty address: no digits, not international.
    if (text == nullptr) return address;
    if (*text == '+') {
        address.international = 1;
        ++text;
    }
    // Digits beyond kMaxDigits are dropped without notice; SmsNumberProblem is where a caller
    // learns of them.
    for (; *text && address.digitCount < SmsAddress::kMaxDigits; ++text) {
        const char c = *text;
        int nibble;
        if (IsSeparator(c)) continue;
        if (IsLetter(c)) {
            nibble = KeypadDigit(c);
        } else if (c >= '0' && c <= '9') {
            nibble = c - '0';
        } else if (c == '#') {
            nibble = 0xB;
        } else {
            break;  // "*" and anything else end the number
        }
        // An even count starts a new byte with the 0xF filler high; an odd one replaces that
        // filler. "123" gives 0x21 then 0xF3.
        std::uint8_t& octet = address.digits[address.digitCount / 2];
        if (address.digitCount % 2 == 0) {
            octet = static_cast<std::uint8_t>(0xF0 | nibble);
        } else {
            octet = static_cast<std::uint8_t>((octet & 0x0F) | nibble << 4);
        }
        ++address.digitCount;
    }
    return address;
}

const char* SmsNumberProblem(const char* text, bool required) {
    if (text == nullptr || *text == '\0') return required ? "the number is empty" : nullptr;
    // Only a leading '+' is skipped; a later one fails the digit test below.
    if (*text == '+') ++text;
    int digits = 0;
    for (; *text; ++text) {
        const char c = *text;
        if (IsSeparator(c)) continue;
        // Counts the same characters ParseAddressText keeps, so a null answer means parsing drops
        // no digit.
        const bool digit = (c >= '0' && c <= '9') || IsLetter(c) || c == '#';
        if (!digit)
            return "the number holds a character other than digits, '+' at its start, "
                   "blanks, brackets, dashes, dots, slashes, '#' or keypad letters";
        ++digits;
    }
    if (digits > SmsAddress::kMaxDigits) return "the number has more than 20 digits";
    // Text of separators alone, such as "--", has no digits and passes when no number is required.
    if (digits == 0 && required) return "the number has no digits";
    return nullptr;
}

KtString AddressToText(const SmsAddress& address) {
    static const char kAlphabet[] = "0123456789+#abc";
    // Room for '+', 20 digits and the terminator.
    char text[SmsAddress::kMaxDigits + 2];
    int n = 0;
    if (address.international) text[n++] = '+';
    // The count bounds the walk as well as the 0xF end mark, so a record
    // with stale bytes after its digits never reads them.
    const int count =
        address.digitCount < SmsAddress::kMaxDigits ? address.digitCount : SmsAddress::kMaxDigits;
    for (int i = 0; i < count; ++i) {
        const int octet = address.digits[i / 2];
        const int nibble = (i % 2 == 0) ? (octet & 0x0F) : (octet >> 4);
        // A filler nibble ends the text before the count does.
        if (nibble == 0xF) break;
        text[n++] = kAlphabet[nibble];
    }
    text[n] = '\0';
    return KtString(text);
}

void WriteAddressField(HexWriter& writer, const SmsAddress& address, int serviceCentre) {
    const int count =
        address.digitCount < SmsAddress::kMaxDigits ? address.digitCount : SmsAddress::kMaxDigits;
    // Eleven digits take six octets; a service-centre field then has length 7, any other address
    // length 11.
    const int octets = (count + 1) / 2;
    // An empty address still writes the length and type octets.
    writer.Octet(serviceCentre ? octets + 1 : count);
    writer.Octet(address.international ? kTypeInternational : kTypeUnknown);
    for (int i = 0; i < octets; ++i) {
        int octet = address.digits[i];
        // An odd count ends in the 0xF filler whatever the byte held.
        if (2 * i + 1 == count) octet |= 0xF0;
        writer.Octet(octet);
    }
}
