// SPDX-License-Identifier: LGPL-2.1-or-later
// Service-centre time stamps: the PDU's seven semi-octet bytes as text, and
// that text as a time value.
#pragma once

#include <cstdint>

class HexReader;

// Reads the seven octets into "YY/MM/DD,hh:mm:ss+zz" (20 characters and a
// terminator); the sign is "-" when bit 3 of the zone octet is set.
void ReadTimestamp(HexReader& reader, char* out);

// The local time (daylight saving off) of "YY/MM/DD,hh:mm:ss..." with
// years below 90 in the 2000s; -1 when the text is empty, not in that form
// or outside the 32-bit time range. The zone part is not used.
std::int32_t TimestampToTime(const char* text);
