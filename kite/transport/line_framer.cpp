// SPDX-License-Identifier: LGPL-2.1-or-later
#include "kite/transport/line_framer.h"

#include "kite/frame/log.h"

namespace GSM {

namespace {

constexpr char kCr = '\r';
constexpr char kLf = '\n';
constexpr char kQuote = '"';
constexpr char kJoin = ';';

}  // namespace

void LineFramer::Clear() {
    length_ = 0;
    crPending_ = 0;
    afterEmptyLine_ = 0;
    continuation_ = 0;
    resetLine_.store(0, std::memory_order_relaxed);
    inQuotes_.store(0, std::memory_order_relaxed);
}

void LineFramer::Feed(char c, LineSink& sink) {
    for (;;) {
        if (resetLine_.load(std::memory_order_relaxed)) Clear();
        if (length_ >= kCapacity) {
            Clear();
            KtLog(KtLogWarning, "Kt: Modem::OnRxChar(): too long line (>=%d) received, skipping it",
                  kCapacity);
        }
        if (quoteMode_.load(std::memory_order_relaxed)) {
            if (c == kQuote) inQuotes_.store(!inQuotes_.load(std::memory_order_relaxed));
            if (inQuotes_.load(std::memory_order_relaxed)) {
                Append(c);
                return;
            }
        }
        // The prompt "> " has no line end: after an empty line, ">" and a
        // blank complete a line of their own.
        if (afterEmptyLine_ && length_ == 1 && buffer_[0] == '>' && c == ' ' && !crPending_) {
            Append(c);
            crPending_ = 1;
            c = kLf;
        }
        if (c == kLf && crPending_) {
            CompleteLine(sink);
            return;
        }
        if (c == kCr) {
            if (crPending_) {
                Append(c);
            } else {
                crPending_ = 1;
            }
            return;
        }
        if (crPending_) {
            // The CR was not a line end after all: keep it, then look at c
            // afresh (the line may have grown full).
            Append(kCr);
            crPending_ = 0;
            continue;
        }
        Append(c);
        return;
    }
}

void LineFramer::CompleteLine(LineSink& sink) {
    crPending_ = 0;
    // An empty line after a held header: drop the separator and offer the
    // header again, so that the next non-empty line becomes its data.
    if (continuation_ && length_ > 0 && buffer_[length_ - 1] == kJoin) {
        --length_;
        continuation_ = 0;
    }
    const int completed = length_;
    continuation_ = completed > 0 &&
                    sink.OnLine(buffer_, completed, continuation_) == LineVerdictAwaitSecondLine;
    if (continuation_) {
        Append(kJoin);
        return;
    }
    Clear();
    afterEmptyLine_ = completed == 0;
}

}  // namespace GSM
