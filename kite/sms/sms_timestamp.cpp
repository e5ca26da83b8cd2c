// SPDX-License-Identifier: LGPL-2.1-or-later
#include "kite/sms/sms_timestamp.h"

#include <cstdio>
#include <ctime>

#include "kite/sms/pdu_hex.h"

namespace {

char DigitChar(int nibble) {
    return "0123456789ABCDEF"[nibble & 0xF];
}

}  // namespace

void ReadTimestamp(HexReader& reader, char* out) {
    static const char kSeparators[] = "//,::";
    reader.Need(7, "the time stamp");
    int n = 0;
    for (int i = 0; i < 7; ++i) {
        int octet = reader.Octet("the time stamp");
        if (i == 6) {
            // The zone's sign travels in bit 3 of its low (first) digit.
            out[n++] = (octet & 0x08) ? '-' : '+';
            octet &= ~0x08;
        } else if (i > 0) {
            out[n++] = kSeparators[i - 1];
        }
        out[n++] = DigitChar(octet);
        out[n++] = DigitChar(octet >> 4);
    }
    out[n] = '\0';
}

std::int32_t TimestampToTime(const char* text) {
    if (text == nullptr || *text == '\0') return -1;
    int year, month, day, hour, minute, second;
    if (std::sscanf(text, "%d/%d/%d,%d:%d:%d", &year, &month, &day, &hour, &minute, &second) != 6) {
        return -1;
    }
    std::tm calendar{};
    calendar.tm_year = year >= 90 ? year : year + 100;  // counted from 1900
    calendar.tm_mon = month - 1;
    calendar.tm_mday = day;
    calendar.tm_hour = hour;
    calendar.tm_min = minute;
    calendar.tm_sec = second;
    calendar.tm_isdst = 0;
    const std::time_t value = std::mktime(&calendar);
    // A date past 2038 has no 32-bit time value; wrapping would give a
    // wrong date rather than none.
    if (value == static_cast<std::time_t>(-1) || value > INT32_MAX || value < INT32_MIN) return -1;
    return static_cast<std::int32_t>(value);
}
