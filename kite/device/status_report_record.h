// The record of notification 15: a status report that the card delivered
// without storing it. The library allocates it with malloc; the receiver of
// the notification owns it and releases it with KtFreeMemory.
#pragma once

#include <cstdint>

struct StatusReportRecord {
    static constexpr int kMaxRecipient = 21;

    // The report's service-centre time stamp as a time value, -1 when the
    // PDU carried none that could be read.
    std::int32_t time;
    // The recipient of the reported message, cut to 21 characters.
    char recipient[kMaxRecipient + 1];
    // The status octet of the report (3GPP TS 23.040 TP-ST).
    std::uint8_t status;
};

// A record allocated with malloc and filled in; null when memory is short.
StatusReportRecord* NewStatusReportRecord(std::int32_t time, const char* recipient,
                                          std::uint8_t status);
