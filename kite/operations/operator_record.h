// One network found by a scan, as the application receives it. A scan hands
// out an array of these in one malloc'd block that KtFreeMemory releases.
#pragma once

#include <cstdint>

struct OperatorRecord {
    // MCC and MNC written together, as the card prints them.
    std::int32_t operatorCode;
    // 0 unknown, 1 available, 2 current, 3 forbidden (as the card gives it).
    std::int32_t status;
    // Cut to 16 and 8 characters, always terminated.
    char longName[17];
    char shortName[9];
    // 1 GSM, 2 UMTS.
    std::int32_t accessTechnology;
    // The code's digits as the card wrote them, leading zeros kept ("00102"
    // where operatorCode is 102); KtSelectNetworkByCode takes them.
    char operatorDigits[8];
};

static_assert(sizeof(OperatorRecord) == 48, "OperatorRecord layout changed");
