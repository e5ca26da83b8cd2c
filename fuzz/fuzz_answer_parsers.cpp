// SPDX-License-Identifier: GPL-2.0-or-later
// Runs the "+COPS" and "_OPBM" answer parsers on arbitrary answer lines:
// the scan in both forms (with and without AcT, one line per operator), the
// operator name and code, and both band-line styles. Only result codes may
// come out; no crash, overrun or leak (the scan's records are released with
// their list whatever happens).
//
// Input: the bytes of one answer line as the card would send them (quoted
// text in the GSM alphabet, converted as the line engine does).
#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "kite/frame/kt_string.h"
#include "kite/frame/result.h"
#include "kite/operations/band_table.h"
#include "kite/operations/operator_answers.h"
#include "kite/operations/operator_list.h"
#include "kite/transport/line.h"

namespace {

// Each parser gets a fresh line, since a parser moves the cursor.
template <typename Parse>
void OnFreshLine(const uint8_t* data, size_t size, Parse parse) {
    GSM::Line line(reinterpret_cast<const char*>(data), static_cast<int>(size));
    try {
        parse(line);
    } catch (KtResult) {
        // A malformed answer ends in a result code; that is all we ask.
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;  // the line engine never hands out longer lines
    for (bool withAct : {true, false}) {
        GSM::OperatorList list;
        OnFreshLine(data, size,
                    [&](GSM::Line& line) { GSM::ReadScanListLine(line, withAct, list); });
        for (unsigned i = 0; i < list.Count(); ++i) {
            // Names are always terminated within their fields.
            if (list[i].longName[16] != '\0' || list[i].shortName[8] != '\0') __builtin_trap();
        }
    }
    {
        GSM::OperatorList list;
        OnFreshLine(data, size, [&](GSM::Line& line) { GSM::ReadScanOperatorLine(line, list); });
    }
    for (bool wantTechnology : {true, false}) {
        OnFreshLine(data, size, [&](GSM::Line& line) {
            KtString name;
            int technology = 0;
            GSM::ReadOperatorName(line, wantTechnology, name, technology);
        });
    }
    for (bool bare : {true, false}) {
        OnFreshLine(data, size, [&](GSM::Line& line) { GSM::ReadOperatorCode(line, bare); });
        OnFreshLine(data, size, [&](GSM::Line& line) {
            KtString digits;
            GSM::ReadOperatorDigits(line, bare, digits);
            if (digits.Length() > 7) __builtin_trap();
        });
    }
    for (bool quoted : {true, false}) {
        OnFreshLine(data, size, [&](GSM::Line& line) {
            const GSM::BandLine band = GSM::ReadBandLine(line, quoted);
            if (band.wellFormed) GSM::BandBit(band.name.CStr());
        });
    }
    return 0;
}
