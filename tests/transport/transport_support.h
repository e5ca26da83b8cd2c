// SPDX-License-Identifier: GPL-2.0-or-later
// Helpers for the transport tests: a modem with a stand-in unsolicited
// table, and a pseudo-terminal that plays the card's side.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "kite/transport/modem.h"
#include "support/log_capture.h"

namespace transport_test {

// Stand-in unsolicited table: "RING", "+CREG:", "+CMT:" (two-line), "+CDS:"
// (two-line), "_OSIGQ:", whose handler always fails, and "_OSYSI:", whose
// handler runs out of memory.
class TestModem : public GSM::Modem {
  public:
    enum { kRing, kCreg, kCmt, kCds, kFailing, kExhausting };

    ~TestModem() override {
        if (IsOpen() || IsRunning()) Close();
    }

    int MatchUnsolicited(const char* text, int length) const override;
    int HasSecondLine(int type) const override { return type == kCmt || type == kCds; }
    void HandleUnsolicited(GSM::AnswerLine& line, int type) override;
    void OnDriverReleased() override { ++released; }

    // Counts what reaches the engine, from Feed or from the port's receiver.
    void OnRxChar(char c) override {
        GSM::Modem::OnRxChar(c);
        received.fetch_add(1);
    }

    // Hands bytes to the engine as the receiver thread would.
    void Feed(const std::string& bytes);

    // Unsolicited lines handled so far: type and text.
    std::vector<std::pair<int, std::string>> Handled() const;
    // Drains the queue: "info:<text>" or "final:<code>" per line.
    std::vector<std::string> Queued();

    std::atomic<int> released{0};
    std::atomic<size_t> received{0};

  private:
    mutable std::mutex mutex_;
    std::vector<std::pair<int, std::string>> handled_;
};

// A pseudo-terminal whose master side plays the card. The test keeps a
// descriptor of the slave so that hanging it up looks like the driver
// letting go and closing the master looks like a vanished tty.
class PtyPair {
  public:
    PtyPair();
    ~PtyPair();
    const std::string& SlavePath() const { return slavePath_; }
    int Slave() const { return slave_; }
    int Master() const { return master_; }

    void Write(const std::string& bytes);
    // Bytes that reach the master within timeoutMs after the first one,
    // stopping once `until` has been seen (when not empty).
    std::string Read(int timeoutMs, const std::string& until = "");
    // The driver letting go: a read blocked on the slave returns 0.
    void HangUp();
    // The other side vanishing: a read on the slave fails with EIO.
    void CloseMaster();

  private:
    int master_ = -1;
    int slave_ = -1;
    std::string slavePath_;
};

// Answers every command line (up to CR) that reaches the master with the
// reply that `answer` gives for it, on its own thread.
class AnsweringPeer {
  public:
    using Answer = std::string (*)(const std::string& command);
    AnsweringPeer(PtyPair& pty, Answer answer);
    ~AnsweringPeer();
    std::vector<std::string> Commands() const;

  private:
    void Run();

    PtyPair& pty_;
    Answer answer_;
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    std::vector<std::string> commands_;
    std::thread thread_;
};

// Polls until predicate holds or timeoutMs passed; returns the predicate.
template <typename Predicate>
bool WaitUntil(Predicate predicate, int timeoutMs = 5000) {
    for (int waited = 0; waited < timeoutMs; waited += 5) {
        if (predicate()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return predicate();
}

}  // namespace transport_test
