// Hexadecimal PDU text: a bounded reader and writer of octets.
#pragma once

// 0..15 for a hexadecimal digit of either case, -1 for anything else.
int HexDigitValue(char c);

// Reads octets from hexadecimal text whose digits were checked already.
// Every read checks the remaining length first; running short logs what
// could not be read and raises KtErrorTruncatedHex.
class HexReader {
  public:
    HexReader(const char* hex, int digitCount) : hex_(hex), octets_(digitCount / 2) {}

    int Position() const { return position_; }
    int Remaining() const { return octets_ - position_; }

    // Raises unless count more octets can be read; what names the field.
    void Need(int count, const char* what) const;
    int Octet(const char* what);
    void Skip(int count, const char* what);
    // Moves to an absolute octet offset inside the text.
    void Seek(int position, const char* what);

  private:
    const char* hex_;
    int octets_;
    int position_ = 0;
};

// Writes octets as capital hexadecimal into a fixed buffer; a write beyond
// its capacity raises KtErrorBadSmsPdu instead of leaving the buffer.
class HexWriter {
  public:
    static constexpr int kCapacity = 400;  // digits; the longest PDU is far below

    void Octet(int value);
    int Length() const { return length_; }
    const char* Text() const { return text_; }

  private:
    char text_[kCapacity + 1] = {};
    int length_ = 0;
};
