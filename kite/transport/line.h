// SPDX-License-Identifier: LGPL-2.1-or-later
// One received line with the read cursor that the answer readers move.
//
// The readers are small parsers over the text and the cursor. They are used
// on queued answer lines by the command layer and directly on unsolicited
// lines by their handlers; a field that is not there raises
// KtErrorUnexpectedAnswer.
#pragma once

#include "kite/frame/kt_string.h"
#include "kite/text/quoted_string.h"

namespace GSM {

// Where ReadInt stores a field, and what a missing optional field gives.
struct IntTarget {
    // A mandatory field.
    IntTarget(int& value) : value(&value) {}  // NOLINT: implicit for terse call sites
    // A field that may be missing; it then reads as defaultValue.
    static IntTarget Optional(int& value, int defaultValue) {
        IntTarget target(value);
        target.defaultValue = defaultValue;
        target.optional = 1;
        return target;
    }

    int* value;
    int defaultValue = 0;
    int optional = 0;
};

class Line {
  public:
    // A copy of a zero-terminated text, unchanged.
    explicit Line(const char* text);
    // Bytes as received from the card: quoted text is converted from the
    // GSM alphabet to host characters, everything else copied.
    Line(const char* bytes, int count);
    virtual ~Line();
    Line(const Line&) = delete;
    Line& operator=(const Line&) = delete;

    // The text ("" when the line has none). It may hold zero bytes that the
    // card sent; Length() is what counts.
    const char* Text() const { return text_ != nullptr ? text_ : ""; }
    int HasText() const { return text_ != nullptr; }
    int Length() const { return length_; }
    int Position() const { return position_; }
    void SetPosition(int position) { position_ = position; }

    // ---- Readers ------------------------------------------------------------
    // The text at the cursor must begin with prefix; the cursor moves past it.
    void Expect(const char* prefix);
    // Skips blanks, then reads an unsigned decimal number.
    void ReadInt(const IntTarget& target);
    // The character at the cursor must be c; the cursor moves past it.
    void ExpectChar(char c);
    // 1 and moves past c when it is at the cursor, otherwise 0.
    int OptionalChar(char c);
    // The text from the cursor to the end; the cursor stays.
    void ReadRest(KtString& out) const;
    // Skips blanks, then reads the text between a pair of double quotes
    // (or up to the end when the closing quote is missing).
    void ReadQuoted(const QuotedString& target);
    void ReadQuoted(KtString& out, int optional = 0) { ReadQuoted(QuotedString(out, optional)); }

  private:
    void SkipBlanks();
    int AtEnd() const { return position_ >= length_; }

    char* text_ = nullptr;
    int length_ = 0;
    int position_ = 0;
};

enum AnswerKind {
    AnswerKindInformation = 0,
    AnswerKindFinal = 1,
    AnswerKindUnsolicited = 2,
};

// A line sorted by the line engine.
class AnswerLine : public Line {
  public:
    using Line::Line;

    AnswerKind kind = AnswerKindInformation;
    // For a final result: 0 for "OK", otherwise the failure code.
    int code = 0;
    // For an unsolicited line: its index in the unsolicited table.
    int unsolicitedType = -1;
};

}  // namespace GSM
