// SPDX-License-Identifier: LGPL-2.1-or-later
// The decoded or outgoing short message and the binary telephone number,
// the two values the PDU codec works on.
#pragma once

#include <cstdint>

#include "kite/frame/kt_string.h"
#include "kite/kite_types.h"
#include "kite/text/host_text.h"

// A telephone number as semi-octets: two digits per byte, the first in the
// low nibble; unused nibbles are 0xF.
struct SmsAddress {
    static constexpr int kMaxDigits = 20;

    std::uint8_t international = 0;  // the number began with "+"
    std::uint8_t digitCount = 0;
    std::uint8_t digits[kMaxDigits / 2] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                           0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
};

// The concatenation element of a user-data header: part number of count
// parts of one long message, all sharing the reference. count 0: none.
struct SmsConcatenation {
    int reference = 0;
    int count = 0;
    int part = 0;
    int sixteenBitReference = 0;  // element 0x08 rather than 0x00
    // Decoded: the element broke a rule (part 0 or above the count, count
    // 0, a wrong element length) and is not to be used for joining.
    int malformed = 0;
};

struct SmsMessage {
    static constexpr int kMaxText = 160;  // characters
    // A character takes several bytes in a multibyte locale.
    static constexpr int kMaxTextBytes = kMaxText * kMaxHostCharBytes;
    static constexpr int kTimeLength = 20;  // YY/MM/DD,hh:mm:ss+zz

    SmsAddress serviceCenter;
    // Originator (deliver), destination (submit) or recipient (status report).
    KtString number;
    int kind = SmsKindSubmit;
    int statusReport = 0;         // the PDU is an SMS-STATUS-REPORT
    int statusReportRequest = 0;  // outgoing: ask the network for a report
    int headerPresent = 0;        // the user data starts with a header
    int coding = SmsCoding7bit;
    int msbFirst7bit = 0;  // 7-bit data packed most significant bit first
    int messageClass = 0;  // 0 none, 1..4 for classes 0..3
    char serviceCentreTime[kTimeLength + 1] = {};
    char dischargeTime[kTimeLength + 1] = {};
    std::uint8_t status = 0;          // status octet of a status report
    std::uint8_t validityPeriod = 0;  // outgoing: relative validity period
    // Host text, at most kMaxText whole characters, terminated.
    char text[kMaxTextBytes + 1] = {};
    SmsConcatenation concatenation;
    // Decoded: the user data broke a rule (a header longer than the user
    // data, an odd UCS2 length); the text holds what was sound.
    int malformed = 0;
};
