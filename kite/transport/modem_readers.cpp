// SPDX-License-Identifier: LGPL-2.1-or-later
// The reading half of the command layer: typed readers on the first queued
// line, and the end of the command.
#include "kite/transport/modem.h"

namespace GSM {

// One rule for every reader: nothing happens while the engine is closing,
// and a field that is not there takes the rest of the answer with it.
template <typename Result, typename Read>
Result Modem::ReadField(Result whileClosing, Read read) {
    if (closing_.load()) return whileClosing;
    try {
        return read(answers_.NextLine());
    } catch (KtResult code) {
        if (code == KtErrorUnexpectedAnswer) answers_.DiscardThroughFinal();
        throw;
    }
}

void Modem::Expect(const char* prefix) {
    ReadField(0, [&](AnswerLine& line) {
        line.Expect(prefix);
        return 0;
    });
}

void Modem::ReadInt(const IntTarget& target) {
    ReadField(0, [&](AnswerLine& line) {
        line.ReadInt(target);
        return 0;
    });
}

void Modem::ExpectChar(char c) {
    ReadField(0, [&](AnswerLine& line) {
        line.ExpectChar(c);
        return 0;
    });
}

int Modem::OptionalChar(char c) {
    return ReadField(0, [&](AnswerLine& line) { return line.OptionalChar(c); });
}

void Modem::ReadRest(KtString& out) {
    ReadField(0, [&](AnswerLine& line) {
        line.ReadRest(out);
        return 0;
    });
}

void Modem::ReadQuoted(const QuotedString& target) {
    ReadField(0, [&](AnswerLine& line) {
        line.ReadQuoted(target);
        return 0;
    });
}

void Modem::SkipLine() {
    answers_.WaitForLine();
    answers_.PopFront();
}

void Modem::End() {
    timeoutSet_ = 0;
    answers_.WaitFinal();
}

}  // namespace GSM
