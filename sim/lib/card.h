// SPDX-License-Identifier: GPL-2.0-or-later
// The card behind the ports: takes the bytes a host writes, answers commands
// through the command table, keeps the card's state, and sends unsolicited
// reports. Everything runs under one recursive lock; a handler that wants to
// report something later uses Schedule().
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "sim/lib/card_state.h"
#include "sim/lib/command_input.h"
#include "sim/lib/command_table.h"

namespace cardsim {

struct TranscriptEntry {
    int64_t atMs;      // milliseconds since the simulator was created
    int port;          // n of ttyHS<n>
    std::string text;  // the command line as received, quoted text in UTF-8;
                       // message data after a prompt is recorded as "PDU:<hex>"
};

// A test's own answer for a command; checked before the command table.
struct ScriptedAnswer {
    std::string pattern;             // pattern syntax of command_table.h; "AT" optional
    std::vector<std::string> lines;  // information lines, UTF-8
    std::string final = "OK";        // final result sent verbatim; "" sends none
    int times = -1;                  // how often it applies; -1 for ever
    int delayMs = 0;                 // the whole answer of the line comes this much later
};

// Where the card's bytes go: one per published port.
class PortSink {
  public:
    virtual ~PortSink() = default;
    virtual void Write(const std::string& bytes) = 0;
};

class Card {
  public:
    Card();
    ~Card();
    Card(const Card&) = delete;
    Card& operator=(const Card&) = delete;

    using Lock = std::unique_lock<std::recursive_mutex>;
    Lock Hold() const { return Lock(mutex_); }
    CardState& State() { return state_; }  // hold the lock

    // --- Ports ---
    void AttachPort(int index, PortSink* sink);
    void DetachPort(int index);
    void SetUnsolicitedPort(int index);  // -1: reports are dropped
    void PowerOn();                      // a fresh session; timers of the last one are dropped
    void PowerOff();

    // --- Input from a port ---
    void OnBytes(int port, const std::string& bytes);

    // --- Output ---
    // "\r\n<line>\r\n" on the unsolicited port, quoted text in the session's charset.
    // Inside a command the report follows the command's final result.
    void Unsolicited(const std::string& line);
    // Two-line report: header line, then the data line (a PDU in hex).
    void UnsolicitedWithData(const std::string& header, const std::string& data);
    void WriteRaw(const std::string& bytes, int port = -1);  // -1: the unsolicited port
    void WriteBytewise(const std::string& bytes, int gapMs, int port = -1);
    // Runs task under the lock after delayMs, unless the card lost power meanwhile.
    void Schedule(int delayMs, std::function<void(Card&)> task);
    // The same, but a delay of 0 runs the task at once (inside a command its
    // reports still follow the command's final result): instant by default.
    void After(int delayMs, const std::function<void(Card&)>& task);

    // --- Test controls ---
    void AddScript(ScriptedAnswer answer);
    void ClearScripts();
    void SetStalled(bool stalled);
    void SetAnswerDelayMs(int ms);
    std::vector<TranscriptEntry> Transcript() const;
    size_t TranscriptSize() const;
    void ClearTranscript();
    // True once a command line matching pattern arrived at or after index fromIndex.
    bool WaitForCommand(const std::string& pattern, int timeoutMs, size_t fromIndex = 0) const;
    int CountCommands(const std::string& pattern) const;
    int64_t NowMs() const;

    const CommandTable& Table() const { return table_; }
    CommandTable& MutableTable() { return table_; }

  private:
    struct Task {
        int64_t dueMs;
        uint64_t seq;
        uint64_t generation;
        std::function<void(Card&)> fn;
    };

    void HandleCommandLine(int port, const std::string& raw);
    void HandlePdu(int port, const std::string& raw, bool cancelled);
    void RunCommands(int port, const std::vector<std::string>& commands, Reply* reply,
                     int* delayMs);
    bool RunScript(const std::string& command, Reply* reply, int* delayMs);
    void RenderFinal(const Reply& reply, std::string* out) const;
    void RenderLines(const Reply& reply, std::string* out) const;
    std::string ToWire(const std::string& line) const;
    std::string FromWire(const std::string& raw) const;
    void Deliver(int port, const std::string& bytes, int delayMs);
    void Record(int port, const std::string& text);
    void SchedulerLoop();

    mutable std::recursive_mutex mutex_;
    CardState state_;
    CommandTable table_;
    std::map<int, PortSink*> ports_;
    std::map<int, CommandAssembler> assemblers_;
    std::map<int, PduHandler> pendingPdu_;
    int unsolicitedPort_ = -1;
    std::vector<ScriptedAnswer> scripts_;
    bool stalled_ = false;
    int answerDelayMs_ = 0;
    bool inCommand_ = false;
    std::string heldUnsolicited_;  // reports raised inside a command, sent after it

    const std::chrono::steady_clock::time_point start_;

    mutable std::mutex transcriptMutex_;
    mutable std::condition_variable transcriptChanged_;
    std::vector<TranscriptEntry> transcript_;

    std::mutex taskMutex_;
    std::condition_variable taskChanged_;
    std::vector<Task> tasks_;
    uint64_t taskSeq_ = 0;
    uint64_t generation_ = 0;
    bool stopping_ = false;
    std::thread scheduler_;
};

// Text of a +CME ERROR number in verbose mode (AT+CMEE=2).
std::string CmeErrorText(int n);

}  // namespace cardsim
