// SPDX-License-Identifier: LGPL-2.1-or-later
// The "+COPS" answer forms, read field by field at a cursor.
//
// Each parser works on any reader with the answer readers' names: a
// GSM::Line (pure, for tests and fuzzing) or the GSM::Modem (the first
// queued answer line, which also drops the rest of the answer when a field
// is missing). A missing or malformed field raises KtErrorUnexpectedAnswer;
// nothing here moves past the line it reads.
#pragma once

#include "kite/frame/kt_string.h"
#include "kite/operations/operator_list.h"
#include "kite/transport/line.h"

namespace GSM {

// The leading digits of a text as a number: "26201" gives 26201, a text
// without leading digits gives 0. A number no int can hold is not an answer
// the card gives: KtErrorUnexpectedAnswer.
int DecimalFromText(const char* text);

// The digits of a network code as the card writes it (MCC and MNC, at most
// 7 digits, leading zeros kept); anything else is KtErrorUnexpectedAnswer.
void RequireOperatorDigits(const KtString& digits);

namespace detail {

// A network code at the cursor, as a number and as the digits the card
// wrote. Test networks begin with zeros ("00101"); they are kept as digits,
// since the number alone would lose them.
template <typename Reader>
void ReadCodeDigits(Reader& reader, int& code, KtString& digits) {
    digits.Clear();
    while (reader.OptionalChar('0')) digits.Append('0');
    code = -1;
    if (digits.IsEmpty()) {
        reader.ReadInt(code);
    } else {
        reader.ReadInt(IntTarget::Optional(code, -1));
    }
    if (code >= 0) {
        KtString number;
        number.Format("%d", code);
        digits.Append(number.CStr());
    } else {
        code = 0;
    }
}

// <stat>,"<long>","<short>","<code>": the fields every scan entry starts with.
template <typename Reader>
void ReadScanEntryStart(Reader& reader, int& status, KtString& longName, KtString& shortName,
                        int& code, KtString& digits) {
    reader.ReadInt(status);
    reader.ExpectChar(',');
    reader.ReadQuoted(longName);
    reader.ExpectChar(',');
    reader.ReadQuoted(shortName);
    reader.ExpectChar(',');
    reader.ExpectChar('"');
    ReadCodeDigits(reader, code, digits);
    reader.ExpectChar('"');
}

}  // namespace detail

// "+COPS: <mode>,<format>,<oper>", the answer to "AT+COPS=3,2;+COPS?".
// A platform-3 card writes the numeric operator bare, the others quoted.
template <typename Reader>
int ReadOperatorCode(Reader& reader, bool bareCode) {
    int mode = 0;
    int format = 0;
    reader.Expect("+COPS:");
    reader.ReadInt(mode);
    reader.ExpectChar(',');
    reader.ReadInt(format);
    reader.ExpectChar(',');
    if (bareCode) {
        int code = 0;
        reader.ReadInt(code);
        return code;
    }
    KtString text;
    reader.ReadQuoted(text);
    return DecimalFromText(text.CStr());
}

// The same answer as the digits the card wrote ("00101" stays "00101"), 1
// to 7 of them. Without the part after the mode (the card is registered
// nowhere) the digits stay empty; a name in their place is no answer to
// this question.
template <typename Reader>
void ReadOperatorDigits(Reader& reader, bool bareCode, KtString& digits) {
    int mode = 0;
    int format = 0;
    digits.Clear();
    reader.Expect("+COPS:");
    reader.ReadInt(mode);
    if (!reader.OptionalChar(',')) return;
    reader.ReadInt(format);
    reader.ExpectChar(',');
    if (bareCode) {
        int code = 0;
        detail::ReadCodeDigits(reader, code, digits);
    } else {
        reader.ReadQuoted(digits);
    }
    RequireOperatorDigits(digits);
}

// "+COPS: <mode>[,<format>,"<name>"[,<AcT>]]", the answer to
// "AT+COPS=3,0;+COPS?". Without the part after the mode the name stays empty
// and the technology 0. With a technology wanted it is 2 for an AcT other
// than 0, 1 for AcT 0 or without the field; otherwise it stays 0.
template <typename Reader>
void ReadOperatorName(Reader& reader, bool wantTechnology, KtString& name, int& technology) {
    int mode = 0;
    name.Clear();
    technology = 0;
    reader.Expect("+COPS:");
    reader.ReadInt(mode);
    if (!reader.OptionalChar(',')) return;
    int format = 0;
    reader.ReadInt(format);
    reader.ExpectChar(',');
    reader.ReadQuoted(name);
    if (!wantTechnology) return;
    technology = 1;
    if (reader.OptionalChar(',')) {
        int act = 0;
        reader.ReadInt(act);
        technology = act != 0 ? 2 : 1;
    }
}

// One operator per line (platform-3 cards), added with technology 1:
//   +COPS: (<stat>,"<long>","<short>","<code>")
template <typename Reader>
void ReadScanOperatorLine(Reader& reader, OperatorList& list) {
    int status = 0;
    int code = 0;
    KtString longName;
    KtString shortName;
    KtString digits;
    reader.Expect("+COPS: (");
    detail::ReadScanEntryStart(reader, status, longName, shortName, code, digits);
    reader.ExpectChar(')');
    list.Add(code, status, longName, shortName, 1, digits.CStr());
}

// The standard scan answer, all operators on one line after "+COPS: ":
//   (<stat>,"<long>","<short>","<code>"[,<AcT>]),(...),,(<modes>),(<formats>)
// Entries are read while the next character opens one, so the empty field
// before the mode and format lists ends them. withAct: the card writes the
// AcT field (cards with UMTS), giving technology 2 for AcT 2 and 1 otherwise;
// without it every entry has technology 1.
template <typename Reader>
void ReadScanListLine(Reader& reader, bool withAct, OperatorList& list) {
    reader.Expect("+COPS: ");
    while (reader.OptionalChar('(')) {
        int status = 0;
        int code = 0;
        int technology = 1;
        KtString longName;
        KtString shortName;
        KtString digits;
        detail::ReadScanEntryStart(reader, status, longName, shortName, code, digits);
        if (withAct) {
            int act = 0;
            reader.ExpectChar(',');
            reader.ReadInt(act);
            technology = act == 2 ? 2 : 1;
        }
        reader.ExpectChar(')');
        list.Add(code, status, longName, shortName, technology, digits.CStr());
        if (!reader.OptionalChar(',')) break;
    }
}

}  // namespace GSM
