#include "kite/sms/pdu_hex.h"

#include "kite/frame/log.h"
#include "kite/frame/result.h"

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

void HexReader::Need(int count, const char* what) const {
    if (count >= 0 && count <= Remaining()) return;
    KtLog(KtLogError, "Kt: PDU ends early: cannot read %s", what);
    KtThrow(KtErrorTruncatedHex);
}

int HexReader::Octet(const char* what) {
    Need(1, what);
    const char* p = hex_ + 2 * position_++;
    const int high = HexDigitValue(p[0]);
    const int low = HexDigitValue(p[1]);
    return (high < 0 || low < 0) ? 0 : (high << 4 | low);
}

void HexReader::Skip(int count, const char* what) {
    Need(count, what);
    position_ += count;
}

void HexReader::Seek(int position, const char* what) {
    if (position < 0 || position > octets_) {
        KtLog(KtLogError, "Kt: PDU ends early: cannot read %s", what);
        KtThrow(KtErrorTruncatedHex);
    }
    position_ = position;
}

void HexWriter::Octet(int value) {
    static const char kDigits[] = "0123456789ABCDEF";
    if (length_ + 2 > kCapacity) KtThrow(KtErrorBadSmsPdu);
    text_[length_++] = kDigits[(value >> 4) & 0xF];
    text_[length_++] = kDigits[value & 0xF];
    text_[length_] = '\0';
}
