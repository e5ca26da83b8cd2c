// SPDX-License-Identifier: LGPL-2.1-or-later
// The framer: turns the bytes of the command port into lines.
//
// CR LF ends a line; a CR that no LF follows stays in the line, so an echoed
// command followed by the answer's leading CR LF arrives as the command with
// one CR at its end. Empty lines only mark that a "> " prompt may follow,
// which then becomes a line of its own although no line end follows it. In
// quote mode CR and LF between double quotes belong to the line (operator
// names may hold them). A line whose sink asks for a second line is kept,
// a ";" appended, and the next non-empty line joined to it.
#pragma once

#include <atomic>

namespace GSM {

// What became of a completed line.
enum LineVerdict {
    LineVerdictDone,
    // The line is a header whose data follows on the next line.
    LineVerdictAwaitSecondLine,
};

class LineSink {
  public:
    virtual ~LineSink() = default;
    // A completed, non-empty line without its line end. joining is 1 when
    // the line is a held header with its second line joined after ";".
    virtual LineVerdict OnLine(const char* bytes, int count, int joining) = 0;
};

class LineFramer {
  public:
    // A line that reaches this many characters is dropped, with a warning,
    // when its next byte arrives; lines up to one less are kept whole.
    static constexpr int kCapacity = 1024;

    // One byte from the port, in order (receiver thread only).
    void Feed(char c, LineSink& sink);

    // Forgets the partial line and every pending mark (receiver stopped, or
    // receiver thread).
    void Clear();
    // Asks the receiver, from any thread, to forget the partial line at the
    // next byte.
    void RequestReset() { resetLine_.store(1, std::memory_order_relaxed); }
    // Quote mode stays on across lines until switched off.
    void SetQuoteMode(int on) { quoteMode_.store(on ? 1 : 0, std::memory_order_relaxed); }
    int QuoteMode() const { return quoteMode_.load(std::memory_order_relaxed); }
    // The sender ends a quoted section that a previous answer left open.
    void LeaveQuotes() { inQuotes_.store(0, std::memory_order_relaxed); }

  private:
    void Append(char c) { buffer_[length_++] = c; }
    // Completes the line at a CR LF; returns when done with the byte.
    void CompleteLine(LineSink& sink);

    char buffer_[kCapacity];
    int length_ = 0;
    int crPending_ = 0;
    int afterEmptyLine_ = 0;
    int continuation_ = 0;
    // Touched from other threads, hence atomic; the receiver reads them with
    // relaxed loads so the byte loop stays cheap.
    std::atomic<int> resetLine_{0};
    std::atomic<int> quoteMode_{0};
    std::atomic<int> inQuotes_{0};
};

}  // namespace GSM
