// SPDX-License-Identifier: LGPL-2.1-or-later
// GSM::Modem: the line engine and the command layer on top of the port.
//
// Receiving (receiver thread): bytes become lines (LineFramer); each line is
// a final result, an unsolicited result or an information line. Unsolicited
// lines go at once to HandleUnsolicited; the others, minus the echo of the
// command just sent, wait in the answer queue for the command in progress.
//
// Commands (calling thread, serialised by the caller's interface lock): build
// the text, Send it, read the answer fields with the readers, End at the
// final result. A reader that does not find its field raises
// KtErrorUnexpectedAnswer after discarding the rest of the answer, so stale
// lines never reach the next command.
//
// The device fills the unsolicited seams and the device-removal hook of
// Port; like every class that implements them, it must Close() the port in
// its destructor.
#pragma once

#include <atomic>

#include "kite/frame/kt_string.h"
#include "kite/frame/mutex.h"
#include "kite/frame/result.h"
#include "kite/transport/answer_queue.h"
#include "kite/transport/line.h"
#include "kite/transport/line_framer.h"
#include "kite/transport/port.h"

namespace GSM {

enum SendMode {
    // CR LF appended, echo expected, logged.
    SendModeNormal = 0,
    // Like normal, but the bytes appear in no log (PINs, passwords).
    SendModeSensitive = 1,
    // The bytes as built: no terminator, no echo (message data).
    SendModeRaw = 3,
};

class Modem : public Port, private LineSink {
  public:
    // Room for one converted command.
    static constexpr int kSendBufferSize = 1024;
    // Budget of a command whose operation set none.
    static constexpr int kDefaultTimeoutMs = 10000;
    // Pause before every command, which the card needs between commands.
    static constexpr unsigned kCommandPauseMs = 10;

    Modem() = default;
    ~Modem() override;

    // ---- Engine control -----------------------------------------------------
    // Resets the engine (send quote state, closing mark, quote mode, command,
    // echo, partial line, aborted queue), then opens the port.
    void Open(const char* path, int configure) override;
    // In quote mode CR and LF inside double quotes belong to the line.
    void SetQuoteMode(int on) { framer_.SetQuoteMode(on); }
    // Empties the answer queue; with resetLine 1 the receiver also drops the
    // partial line at its next byte.
    void Flush(int resetLine);
    // While closing, sends and readers do nothing (the device shuts down).
    void SetClosing(int on) { closing_.store(on ? 1 : 0); }
    int IsClosing() const { return closing_.load(); }
    AnswerQueue& Answers() { return answers_; }

    // ---- Receiving (receiver thread) ------------------------------------------
    void OnRxChar(char c) override { framer_.Feed(c, *this); }

    // ---- Unsolicited seams --------------------------------------------------------
    // Index of the unsolicited prefix the line begins with, or -1.
    virtual int MatchUnsolicited(const char* text, int length) const = 0;
    // Whether a line of this type is a header whose data follows on the next
    // line; the two are then handled as one line "header;data".
    virtual int HasSecondLine(int unsolicitedType) const = 0;
    // Runs on the receiver thread, so it must never wait for an answer. A
    // raised code is logged and otherwise dropped.
    virtual void HandleUnsolicited(AnswerLine& line, int unsolicitedType) = 0;

    // ---- Budget -----------------------------------------------------------------
    // The time all waits of the command being built share.
    void SetTimeoutMs(int ms);
    void SetTimeoutSeconds(int s) { SetTimeoutMs(s * 1000); }

    // ---- Builders -----------------------------------------------------------------
    void AppendText(const char* text) { command_.Append(text); }
    void AppendInt(int value);
    void AppendChar(char c) { command_.Append(c); }
    const KtString& Command() const { return command_; }

    // ---- Send ---------------------------------------------------------------------
    // Sends the command in a SendMode (other values send nothing and keep the
    // command) and empties it, also when the write fails.
    void Send(int mode);

    // ---- Readers (on the first queued line) ------------------------------------
    void Expect(const char* prefix);
    void ReadInt(const IntTarget& target);
    void ExpectChar(char c);
    int OptionalChar(char c);
    void ReadRest(KtString& out);
    void ReadQuoted(const QuotedString& target);
    void ReadQuoted(KtString& out, int optional = 0) { ReadQuoted(QuotedString(out, optional)); }

    // ---- Line and answer control ------------------------------------------------
    void WaitForLine() { answers_.WaitForLine(); }
    AnswerLine& NextLine() { return answers_.NextLine(); }
    // Removes the first line, whatever it is.
    void SkipLine();
    // Whether the first line (waited for) is the final result.
    int HasFinal() { return answers_.HasFinal(); }
    void WaitFinal() { answers_.WaitFinal(); }
    // Ends the command: skips the remaining lines, consumes the final result
    // and raises its code when it is a failure.
    void End();

    // ---- Raw command ----------------------------------------------------------------
    // Sends command with the budget and collects every information line, each
    // followed by CR LF, into answer (zero-filled, cut to answerSize - 1).
    // Returns 0 or the code that ended the exchange; the caller holds the
    // interface lock.
    KtResult SendRawCommand(const char* command, int timeoutMs, char* answer, unsigned answerSize);

  private:
    LineVerdict OnLine(const char* bytes, int count, int joining) override;
    void Classify(AnswerLine& line) const;
    // Discards the line when it is the echo of the command just sent.
    int IsEcho(const AnswerLine& line);
    // Whether the line repeats the command just sent (echoMutex_ held).
    int EqualsEcho(const AnswerLine& line) const;
    // Whether the line is the echo of a command that carried a secret.
    int IsSensitiveEcho(const AnswerLine& line);
    void SendBytes(const char* text, int sensitive);
    template <typename Result, typename Read>
    Result ReadField(Result whileClosing, Read read);

    // Receiving.
    LineFramer framer_;
    AnswerQueue answers_;
    KtString echo_;
    RecursiveMutex echoMutex_;
    int echoSensitive_ = 0;  // the pending echo carries a secret (echoMutex_)

    // Commands.
    KtString command_;
    char sendBuffer_[kSendBufferSize];
    int sendQuote_ = 0;
    RecursiveMutex writeMutex_;
    int timeoutSet_ = 0;
    std::atomic<int> closing_{0};
};

}  // namespace GSM
