// SPDX-License-Identifier: LGPL-2.1-or-later
// The receiving half of the line engine: what becomes of a completed line.
#include <strings.h>

#include <memory>
#include <new>

#include "kite/frame/api_call.h"
#include "kite/frame/log.h"
#include "kite/transport/final_results.h"
#include "kite/transport/modem.h"

namespace GSM {

Modem::~Modem() {
    if (IsOpen() || IsRunning()) Close();
}

// Resets the sending and echo state under the same locks that Send and the receiver use, and
// clears the framer and answer queue, before Port::Open starts the receiver. The receiver
// therefore never sees a quote mode, echo or quiet-read flag left over from the last session.
void Modem::Open(const char* path, int configure) {
    if (IsOpen()) Close();
    {
        ScopedLock lock(writeMutex_);
        sendQuote_ = 0;
    }
    closing_.store(0);
    framer_.SetQuoteMode(0);
    command_.Clear();
    {
        ScopedLock lock(echoMutex_);
        echo_.Clear();
        echoSensitive_ = 0;
        SetQuietReads(0);
    }
    framer_.Clear();
    answers_.ClearAndResume();
    Port::Open(path, configure);
}

void Modem::Flush(int resetLine) {
    answers_.Clear();
    if (resetLine) framer_.RequestReset();
}

// Unsolicited lines are handled here on the receiver thread and never queued. Any other line is
// either discarded as the command's echo or queued for the readers.
LineVerdict Modem::OnLine(const char* bytes, int count, int joining) {
    std::unique_ptr<AnswerLine> line(new (std::nothrow) AnswerLine(bytes, count));
    if (!line) KtThrow(KtErrorOutOfMemory);
    Classify(*line);
    // This runs before IsEcho, so echoSensitive_ is still set for the first line after a sensitive
    // command, and a repeated secret is hidden from the log.
    if (line->kind != AnswerKindUnsolicited && IsSensitiveEcho(*line)) {
        KtLog(KtLogInfo, "Kt: Modem read: [<Binary logging of sensitive information is disabled>]");
    } else {
        KtLog(KtLogInfo, "Kt: Modem read: [%s]", line->Text());
    }

    if (line->kind == AnswerKindUnsolicited) {
        const int type = line->unsolicitedType;
        // On the first call for a two-line type, the receiver is asked to wait. The call made with
        // joining set handles the line.
        if (!joining && HasSecondLine(type)) return LineVerdictAwaitSecondLine;
        const KtResult code = KtCall([&] {
            HandleUnsolicited(*line, type);
            return KtSuccess;
        });
        // KtCall turns a thrown result into a negative code, which is only logged, so a failing
        // handler cannot end the receiver.
        if (code < 0) {
            KtLog(KtLogError,
                  "Kt: An exception 0x%x occured during processing the previous unsolicited "
                  "response (type %d)",
                  static_cast<unsigned>(code), type);
        }
        return LineVerdictDone;
    }
    if (IsEcho(*line)) {
        KtLog(KtLogInfo, "Kt: Echo line was detected, discarding it");
    } else {
        answers_.Enqueue(std::move(line));
    }
    return LineVerdictDone;
}

// A line of length 0 keeps its default kind. A final result is tested first, so a line that
// matches both tables counts as final.
void Modem::Classify(AnswerLine& line) const {
    if (line.Length() == 0) return;
    KtResult code = 0;
    if (MatchFinalResult(line.Text(), line.Length(), &code)) {
        line.kind = AnswerKindFinal;
        line.code = code;
        return;
    }
    const int type = MatchUnsolicited(line.Text(), line.Length());
    if (type >= 0) {
        line.kind = AnswerKindUnsolicited;
        line.unsolicitedType = type;
    }
}

// The card repeats each command until echo is switched off. Only the first
// answer line after a command can be its echo, so echo is forgotten after
// one comparison.
int Modem::IsEcho(const AnswerLine& line) {
    ScopedLock lock(echoMutex_);
    const int same = EqualsEcho(line);
    if (!echo_.IsEmpty()) echo_.Clear();
    // The first line after a command resolves its echo either way.
    if (echoSensitive_) {
        echoSensitive_ = 0;
        SetQuietReads(0);
    }
    return same;
}

// Compares case-insensitively and at equal length only. An empty line never matches, even when
// echo_ is empty.
int Modem::EqualsEcho(const AnswerLine& line) const {
    return line.Length() > 0 && echo_.Length() == line.Length() &&
           strncasecmp(echo_.CStr(), line.Text(), line.Length()) == 0;
}

int Modem::IsSensitiveEcho(const AnswerLine& line) {
    ScopedLock lock(echoMutex_);
    return echoSensitive_ && EqualsEcho(line);
}

}  // namespace GSM
