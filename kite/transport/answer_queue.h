// SPDX-License-Identifier: LGPL-2.1-or-later
// The answer queue: information lines and final results on their way from
// the receiver thread to the command in progress, with the time budget of
// that command.
//
// The receiver thread is the only producer, the thread that runs the
// command the only consumer; every operation raises result codes.
#pragma once

#include <deque>
#include <memory>

#include "kite/frame/event.h"
#include "kite/frame/mutex.h"
#include "kite/transport/line.h"

namespace GSM {

class AnswerQueue {
  public:
    AnswerQueue();
    AnswerQueue(const AnswerQueue&) = delete;
    AnswerQueue& operator=(const AnswerQueue&) = delete;

    // ---- Producer -----------------------------------------------------------
    // Appends the line with its cursor at the start and wakes the consumer.
    void Enqueue(std::unique_ptr<AnswerLine> line);

    // ---- Consumer -----------------------------------------------------------
    // Sets the time that all waits of the current command share.
    void SetBudget(int ms);
    int Budget() const { return budgetMs_; }
    // Returns once a line is queued; raises KtErrorAnswerTimeout when the
    // budget runs out and KtErrorDeviceNotAvailable when aborted.
    void WaitForLine();
    // Waits for a line; 1 when it is the final result, 0 otherwise.
    int HasFinal();
    // Waits for a line and returns it (it stays queued) when it is an
    // information line; a final result raises its failure code, or
    // KtErrorUnexpectedAnswer for "OK".
    AnswerLine& NextLine();
    // Consumes lines up to and including the final result and raises its
    // code when that is a failure. Returns without a result when aborted.
    void WaitFinal();
    // Removes the first line, whatever it is.
    void PopFront();
    // Removes lines until a final result was removed or none is left.
    void DiscardThroughFinal();

    // ---- Control --------------------------------------------------------------
    void Clear();
    // Whether a wait ran out of budget since the last call: the card may
    // have stopped in the middle of a line, whose start must not become
    // part of the next command's answer.
    int TakeTimedOut();
    // Clear, and end the aborted state.
    void ClearAndResume();
    // Makes every wait fail at once until ClearAndResume.
    void Abort();
    int IsAborted() const;
    int Count() const;

  private:
    void PopFrontLocked();

    mutable RecursiveMutex mutex_;
    std::deque<std::unique_ptr<AnswerLine>> lines_;
    Event available_;
    int budgetMs_ = 1;
    int aborted_ = 0;
    int timedOut_ = 0;
};

}  // namespace GSM
