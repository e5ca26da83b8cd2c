// SPDX-License-Identifier: LGPL-2.1-or-later
// Hexadecimal PDU text: a bounded reader and writer of octets.
#pragma once

namespace PduHex {

struct DigitTable {
    signed char value[256];
    constexpr DigitTable() : value() {
        for (int i = 0; i < 256; ++i) value[i] = -1;
        for (int i = 0; i < 10; ++i) value['0' + i] = static_cast<signed char>(i);
        for (int i = 0; i < 6; ++i) {
            value['A' + i] = static_cast<signed char>(10 + i);
            value['a' + i] = static_cast<signed char>(10 + i);
        }
    }
};

inline constexpr DigitTable kDigits;

}  // namespace PduHex

// 0..15 for a hexadecimal digit of either case, -1 for anything else.
inline int HexDigitValue(char c) {
    return PduHex::kDigits.value[static_cast<unsigned char>(c)];
}

// Reads octets from hexadecimal text whose digits were checked already.
// Every read checks the remaining length first; running short logs what
// could not be read and raises KtErrorTruncatedHex.
class HexReader {
  public:
    HexReader(const char* hex, int digitCount) : hex_(hex), octets_(digitCount / 2) {}

    int Position() const { return position_; }
    int Remaining() const { return octets_ - position_; }

    // Raises unless count more octets can be read; what names the field.
    void Need(int count, const char* what) const {
        if (count < 0 || count > Remaining()) Fail(what);
    }
    int Octet(const char* what) {
        Need(1, what);
        return OctetAt(hex_ + 2 * position_++);
    }
    // Checks that count octets remain (as Need) and passes over them;
    // returns their digits, to be read with OctetAt.
    const char* Take(int count, const char* what) {
        Need(count, what);
        const char* digits = hex_ + 2 * position_;
        position_ += count;
        return digits;
    }
    // The octet of the two digits at p (0 when one is not a digit).
    static int OctetAt(const char* p) {
        const int high = HexDigitValue(p[0]);
        const int low = HexDigitValue(p[1]);
        return (high < 0 || low < 0) ? 0 : (high << 4 | low);
    }
    void Skip(int count, const char* what);
    // Moves to an absolute octet offset inside the text.
    void Seek(int position, const char* what);

  private:
    // Logs what could not be read and raises KtErrorTruncatedHex.
    [[noreturn]] static void Fail(const char* what);

    const char* hex_;
    int octets_;
    int position_ = 0;
};

// Writes octets as capital hexadecimal into a fixed buffer; a write beyond
// its capacity raises KtErrorBadSmsPdu instead of leaving the buffer.
class HexWriter {
  public:
    static constexpr int kCapacity = 400;  // digits; the longest PDU is far below

    void Octet(int value) {
        if (length_ + 2 > kCapacity) Overflow();
        // The buffer starts zeroed and only grows, so the text stays
        // terminated without writing a terminator each time.
        text_[length_++] = kDigitChars[(value >> 4) & 0xF];
        text_[length_++] = kDigitChars[value & 0xF];
    }
    int Length() const { return length_; }
    const char* Text() const { return text_; }

  private:
    static constexpr char kDigitChars[] = "0123456789ABCDEF";
    // Raises KtErrorBadSmsPdu.
    [[noreturn]] static void Overflow();

    char text_[kCapacity + 1] = {};
    int length_ = 0;
};
