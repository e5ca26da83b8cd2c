// SPDX-License-Identifier: LGPL-2.1-or-later
// The sending half of the command layer: budget, builders, send.
#include <cstring>

#include "kite/frame/clock.h"
#include "kite/frame/log.h"
#include "kite/text/host_text.h"
#include "kite/text/quoted_text.h"
#include "kite/transport/modem.h"

namespace GSM {

void Modem::SetTimeoutMs(int ms) {
    answers_.SetBudget(ms);
    timeoutSet_ = 1;
}

void Modem::AppendInt(int value) {
    KtString number;
    number.Format("%d", value);
    command_.Append(number.CStr());
}

void Modem::Send(int mode) {
    if (mode != SendModeNormal && mode != SendModeSensitive && mode != SendModeRaw) return;
    if (mode != SendModeRaw) {
        {
            ScopedLock lock(echoMutex_);
            echo_.Assign(command_);
            echo_.Append('\r');
            // A card that still echoes would repeat the secret: keep its
            // answer out of the log until the echo is resolved.
            echoSensitive_ = mode == SendModeSensitive ? 1 : 0;
            SetQuietReads(echoSensitive_);
        }
        command_.Append("\r\n");
    }
    // The next command starts afresh whether or not this one went out.
    struct ResetCommand {
        Modem& modem;
        ~ResetCommand() {
            modem.timeoutSet_ = 0;
            modem.command_.Clear();
        }
    } reset{*this};
    SendBytes(command_.CStr(), mode == SendModeSensitive);
}

void Modem::SendBytes(const char* text, int sensitive) {
    if (closing_.load()) return;
    ScopedLock lock(writeMutex_);
    KtSleep(kCommandPauseMs);
    // After an answer that never ended, the line it left half-read is
    // forgotten at the next byte, the first of this command's answer.
    Flush(answers_.TakeTimedOut());
    if (!timeoutSet_) {
        answers_.SetBudget(kDefaultTimeoutMs);
        timeoutSet_ = 1;
    }
    if (*text == '\0') return;
    framer_.LeaveQuotes();
    int length = ConvertCommandText(text, sendBuffer_, kSendBufferSize, &sendQuote_);
    if (!sensitive) KtLog(KtLogInfo, "Kt: Modem write: [%s]", text);
    Write(sendBuffer_, &length, sensitive);
}

KtResult Modem::SendRawCommand(const char* command, int timeoutMs, char* answer,
                               unsigned answerSize) {
    if (answer != nullptr && answerSize < 2) return KtErrorInvalidArgument;
    KtString collected;
    try {
        SetTimeoutMs(timeoutMs);
        AppendText(command);
        Send(SendModeNormal);
        while (!HasFinal()) {
            KtString text;
            ReadRest(text);
            SkipLine();
            collected.Append(text.CStr());
            collected.Append("\r\n");
        }
        End();
    } catch (KtResult code) {
        return code;
    }
    if (answer != nullptr) {
        std::memset(answer, 0, answerSize);
        CopyHostText(answer, answerSize, collected.CStr());
    }
    return KtSuccess;
}

}  // namespace GSM
