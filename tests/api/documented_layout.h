// SPDX-License-Identifier: GPL-2.0-or-later
// Every public record as its documentation lays it out: the record's size
// and each field's offset and size, in bytes, written down as numbers, next
// to what the compiler makes of kite_types.h. A caller that lays a record
// out by the documentation reads what the library writes only while the two
// agree.
#pragma once

#include <cstddef>
#include <vector>

#include "kite/kite.h"
#include "kite/kite_types.h"

// One field's documented offset and size beside the values the compiler computes for this build;
// the test compares each pair.
struct DocumentedField {
    const char* name;
    std::size_t offset;  // documented
    std::size_t size;    // documented
    // offsetof and sizeof as compiled, filled in by KT_DOCUMENTED_FIELD.
    std::size_t actualOffset;
    std::size_t actualSize;
};

// One record's documented size and its fields, listed in offset order so the test can check that
// each starts at or after the end of the one before it.
struct DocumentedRecord {
    const char* name;
    std::size_t size;  // documented
    std::size_t actualSize;
    std::vector<DocumentedField> fields;  // every field, in order
};

// The # turns the field's name into the string shown in test failures; sizeof on a member reached
// through a null pointer is an unevaluated operand, so nothing is dereferenced and no object is
// needed.
#define KT_DOCUMENTED_FIELD(record, field, offset, size) \
    { #field, offset, size, offsetof(record, field), sizeof(static_cast <record*>(nullptr)->field) }

// Built once, on the first call, as a function-local static. Gaps between fields are allowed: in
// OperatorRecord, shortName spans 25 to 34 and accessTechnology starts at 36; SmsRecord's text
// ends at 73 + 161 = 234 and statusReportRequest starts at 236; StatusReportRecord's status ends
// at 27 in a 28-byte record. PwCardInfo has no gap: ports ends at 36 + 2600 = 2636, where reserved
// begins and runs to 2648, the record's size.
inline const std::vector<DocumentedRecord>& DocumentedRecords() {
    static const std::vector<DocumentedRecord> records = {
        {"PwCardInfo",
         2648,
         sizeof(PwCardInfo),
         {
             KT_DOCUMENTED_FIELD(PwCardInfo, size, 0, 4),
             KT_DOCUMENTED_FIELD(PwCardInfo, cardState, 4, 4),
             KT_DOCUMENTED_FIELD(PwCardInfo, cardType, 8, 4),
             KT_DOCUMENTED_FIELD(PwCardInfo, cardKind, 12, 4),
             KT_DOCUMENTED_FIELD(PwCardInfo, platform, 16, 4),
             KT_DOCUMENTED_FIELD(PwCardInfo, radioCapability, 20, 4),
             KT_DOCUMENTED_FIELD(PwCardInfo, reserved1, 24, 4),
             KT_DOCUMENTED_FIELD(PwCardInfo, capabilityFlags, 28, 4),
             KT_DOCUMENTED_FIELD(PwCardInfo, portPreconfigured, 32, 4),
             KT_DOCUMENTED_FIELD(PwCardInfo, ports, 36, 2600),
             KT_DOCUMENTED_FIELD(PwCardInfo, reserved, 2636, 12),
         }},
        {"OperatorRecord",
         40,
         sizeof(OperatorRecord),
         {
             KT_DOCUMENTED_FIELD(OperatorRecord, operatorCode, 0, 4),
             KT_DOCUMENTED_FIELD(OperatorRecord, status, 4, 4),
             KT_DOCUMENTED_FIELD(OperatorRecord, longName, 8, 17),
             KT_DOCUMENTED_FIELD(OperatorRecord, shortName, 25, 9),
             KT_DOCUMENTED_FIELD(OperatorRecord, accessTechnology, 36, 4),
         }},
        {"SmsRecord",
         240,
         sizeof(SmsRecord),
         {
             KT_DOCUMENTED_FIELD(SmsRecord, stored, 0, 4),
             KT_DOCUMENTED_FIELD(SmsRecord, index, 4, 4),
             KT_DOCUMENTED_FIELD(SmsRecord, kind, 8, 4),
             KT_DOCUMENTED_FIELD(SmsRecord, status, 12, 4),
             KT_DOCUMENTED_FIELD(SmsRecord, messageClass, 16, 4),
             KT_DOCUMENTED_FIELD(SmsRecord, coding, 20, 4),
             KT_DOCUMENTED_FIELD(SmsRecord, timestamp, 24, 4),
             KT_DOCUMENTED_FIELD(SmsRecord, validityPeriod, 28, 1),
             KT_DOCUMENTED_FIELD(SmsRecord, number, 29, 22),
             KT_DOCUMENTED_FIELD(SmsRecord, serviceCenter, 51, 22),
             KT_DOCUMENTED_FIELD(SmsRecord, text, 73, 161),
             KT_DOCUMENTED_FIELD(SmsRecord, statusReportRequest, 236, 4),
         }},
        {"StatusReportRecord",
         28,
         sizeof(StatusReportRecord),
         {
             KT_DOCUMENTED_FIELD(StatusReportRecord, time, 0, 4),
             KT_DOCUMENTED_FIELD(StatusReportRecord, recipient, 4, 22),
             KT_DOCUMENTED_FIELD(StatusReportRecord, status, 26, 1),
         }},
        // Documented by kite.h itself.
        {"SmsJoinedMessage",
         272,
         sizeof(SmsJoinedMessage),
         {
             KT_DOCUMENTED_FIELD(SmsJoinedMessage, record, 0, 240),
             KT_DOCUMENTED_FIELD(SmsJoinedMessage, partCount, 240, 4),
             KT_DOCUMENTED_FIELD(SmsJoinedMessage, partsStored, 244, 4),
             KT_DOCUMENTED_FIELD(SmsJoinedMessage, complete, 248, 4),
             KT_DOCUMENTED_FIELD(SmsJoinedMessage, reference, 252, 4),
             KT_DOCUMENTED_FIELD(SmsJoinedMessage, indexes, 256, 8),
             KT_DOCUMENTED_FIELD(SmsJoinedMessage, text, 264, 8),
         }},
        {"UssdReply",
         560,
         sizeof(UssdReply),
         {
             KT_DOCUMENTED_FIELD(UssdReply, status, 0, 4),
             KT_DOCUMENTED_FIELD(UssdReply, dcs, 4, 4),
             KT_DOCUMENTED_FIELD(UssdReply, coding, 8, 4),
             KT_DOCUMENTED_FIELD(UssdReply, text, 12, 547),
         }},
        {"KtSmsMeasure",
         20,
         sizeof(KtSmsMeasure),
         {
             KT_DOCUMENTED_FIELD(KtSmsMeasure, size, 0, 4),
             KT_DOCUMENTED_FIELD(KtSmsMeasure, coding, 4, 4),
             KT_DOCUMENTED_FIELD(KtSmsMeasure, units, 8, 4),
             KT_DOCUMENTED_FIELD(KtSmsMeasure, parts, 12, 4),
             KT_DOCUMENTED_FIELD(KtSmsMeasure, left, 16, 4),
         }},
    };
    // The reference stays valid for the whole program, so callers may keep it. A field left out of
    // an entry is never compared, and the test only sees it as a gap.
    return records;
}
