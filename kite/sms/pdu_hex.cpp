// SPDX-License-Identifier: LGPL-2.1-or-later
#include "kite/sms/pdu_hex.h"

#include "kite/frame/log.h"
#include "kite/frame/result.h"

void HexReader::Fail(const char* what) {
    KtLog(KtLogError, "Kt: PDU ends early: cannot read %s", what);
    KtThrow(KtErrorTruncatedHex);
}

// Need raises before position_ moves, so a failed skip leaves the reader where it was.
void HexReader::Skip(int count, const char* what) {
    Need(count, what);
    position_ += count;
}

void HexReader::Seek(int position, const char* what) {
    // The end itself, octets_, is a valid target, with zero octets remaining.
    if (position < 0 || position > octets_) Fail(what);
    position_ = position;
}

void HexWriter::Overflow() {
    KtThrow(KtErrorBadSmsPdu);
}
