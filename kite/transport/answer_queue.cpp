// SPDX-License-Identifier: LGPL-2.1-or-later
#include "kite/transport/answer_queue.h"

#include <cerrno>

#include "kite/frame/clock.h"
#include "kite/frame/log.h"
#include "kite/frame/result.h"

namespace GSM {

AnswerQueue::AnswerQueue() {
    // A nonzero result is read as an errno value and stops construction with the matching code.
    const int rc = available_.Create(0, 0);
    if (rc != 0) KtThrow(KtResultFromErrno(rc));
}

void AnswerQueue::Enqueue(std::unique_ptr<AnswerLine> line) {
    // Readers of the queued line start at its first byte, whatever cursor it arrived with.
    line->SetPosition(0);
    {
        ScopedLock lock(mutex_);
        lines_.push_back(std::move(line));
    }
    // The event is set after the lock is released; the consumer checks the queue again under the
    // lock once it wakes.
    available_.Set();
}

void AnswerQueue::SetBudget(int ms) {
    budgetMs_ = ms;
}

void AnswerQueue::WaitForLine() {
    {
        ScopedLock lock(mutex_);
        if (!lines_.empty()) return;
        // The wake-up of an abort is used up by the first wait after it;
        // later waits must not sit out their budget.
        if (aborted_) KtThrow(KtErrorDeviceNotAvailable);
    }
    const std::uint32_t start = KtMilliseconds();
    const int rc = available_.Wait(budgetMs_);
    if (rc == -1) KtThrowErrno();
    ScopedLock lock(mutex_);
    // The abort is checked before the timeout, so an abort during the wait raises
    // KtErrorDeviceNotAvailable even if the budget also ran out.
    if (aborted_) KtThrow(KtErrorDeviceNotAvailable);
    if (rc == ETIMEDOUT) {
        KtLog(KtLogError, "Kt: Wait timeout for answer");
        timedOut_ = 1;
        KtThrow(KtErrorAnswerTimeout);
    }
    const std::uint32_t elapsed = KtMilliseconds() - start;
    // The budget is shared by every wait of the command: with 10000 ms left and a wait of 3000 ms,
    // 7000 ms remain. The unsigned difference still works when the millisecond counter wraps.
    if (elapsed < static_cast<std::uint32_t>(budgetMs_)) {
        budgetMs_ -= static_cast<int>(elapsed);
    } else {
        // Once the budget is used up it stays at 1 ms rather than 0 or less, so the next wait
        // times out almost at once.
        budgetMs_ = 1;
    }
    if (!lines_.empty()) return;
    KtLog(KtLogError, "Kt: Cannot be empty (%d)", static_cast<int>(KtMilliseconds()));
    KtThrow(KtErrorAnswerQueueEmpty);
}

int AnswerQueue::TakeTimedOut() {
    ScopedLock lock(mutex_);
    const int timedOut = timedOut_;
    timedOut_ = 0;
    return timedOut;
}

int AnswerQueue::HasFinal() {
    WaitForLine();
    ScopedLock lock(mutex_);
    // Only the consumer removes lines, so the line that WaitForLine found is still at the front.
    return lines_.front()->kind == AnswerKindFinal ? 1 : 0;
}

AnswerLine& AnswerQueue::NextLine() {
    WaitForLine();
    ScopedLock lock(mutex_);
    if (lines_.empty()) {
        KtLog(KtLogError, "Kt: Line is NULL, line buffer is empty but it should not be!");
        KtThrow(KtErrorAnswerQueueEmpty);
    }
    AnswerLine& head = *lines_.front();
    if (head.kind == AnswerKindFinal) {
        // "OK" has code 0, so a success where a field was expected raises KtErrorUnexpectedAnswer.
        KtThrow(head.code < 0 ? head.code : KtErrorUnexpectedAnswer);
    }
    return head;
}

void AnswerQueue::WaitFinal() {
    for (;;) {
        {
            ScopedLock lock(mutex_);
            if (aborted_) return;
            while (!lines_.empty() && lines_.front()->kind != AnswerKindFinal) PopFrontLocked();
            if (!lines_.empty()) {
                const int code = lines_.front()->code;
                PopFrontLocked();
                if (code < 0) KtThrow(code);
                return;
            }
        }
        // An abort during the wait ends WaitFinal without raising anything; a timeout or any other
        // failure is raised again.
        try {
            WaitForLine();
        } catch (KtResult) {
            if (IsAborted()) return;
            throw;
        }
    }
}

void AnswerQueue::PopFront() {
    ScopedLock lock(mutex_);
    PopFrontLocked();
}

void AnswerQueue::PopFrontLocked() {
    if (lines_.empty()) return;
    lines_.pop_front();
    // The event is reset once the queue is empty, so the next WaitForLine blocks instead of waking
    // for a line that is already gone.
    if (lines_.empty()) available_.Reset();
}

void AnswerQueue::DiscardThroughFinal() {
    ScopedLock lock(mutex_);
    while (!lines_.empty()) {
        const int wasFinal = lines_.front()->kind == AnswerKindFinal;
        PopFrontLocked();
        if (wasFinal) return;
    }
}

void AnswerQueue::Clear() {
    ScopedLock lock(mutex_);
    lines_.clear();
    available_.Reset();
}

void AnswerQueue::ClearAndResume() {
    ScopedLock lock(mutex_);
    // Clear takes the recursive mutex a second time, so emptying the queue and leaving the aborted
    // state happen under one lock.
    Clear();
    aborted_ = 0;
}

void AnswerQueue::Abort() {
    {
        ScopedLock lock(mutex_);
        aborted_ = 1;
    }
    // Wakes a consumer blocked in WaitForLine so that it sees aborted_ and raises.
    available_.Set();
}

int AnswerQueue::IsAborted() const {
    ScopedLock lock(mutex_);
    return aborted_;
}

int AnswerQueue::Count() const {
    ScopedLock lock(mutex_);
    return static_cast<int>(lines_.size());
}

}  // namespace GSM
