// SPDX-License-Identifier: GPL-2.0-or-later
#include "transport_support.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <new>
#include <stdexcept>

namespace transport_test {

// Returns the index of the first prefix the line starts with, or -1 if none does. The order
// matches the header's enum, so index 4 is kFailing and index 5 is kExhausting. A line shorter
// than a prefix never matches it.
int TestModem::MatchUnsolicited(const char* text, int length) const {
    static const char* const kPrefixes[] = {
        "RING", "+CREG:", "+CMT:", "+CDS:", "_OSIGQ:", "_OSYSI:"};
    for (int i = 0; i < static_cast<int>(sizeof kPrefixes / sizeof kPrefixes[0]); ++i) {
        const int size = static_cast<int>(std::strlen(kPrefixes[i]));
        if (length >= size && std::memcmp(text, kPrefixes[i], size) == 0) return i;
    }
    return -1;
}

void TestModem::HandleUnsolicited(GSM::AnswerLine& line, int type) {
    {
        // The line is recorded before any throw, so failing and exhausting lines also show up in
        // Handled. The lock guards handled_ against the receiver thread.
        std::lock_guard<std::mutex> lock(mutex_);
        handled_.emplace_back(type, std::string(line.Text(), line.Length()));
    }
    // kFailing throws a KtResult and kExhausting throws std::bad_alloc, which lets tests drive
    // both failure paths of the engine's unsolicited handling.
    if (type == kFailing) KtThrow(KtErrorUnexpectedAnswer);
    if (type == kExhausting) throw std::bad_alloc();
}

void TestModem::Feed(const std::string& bytes) {
    // Every byte goes through the overridden OnRxChar, so received counts fed bytes exactly as it
    // counts bytes from the port.
    for (char c : bytes) OnRxChar(c);
}

std::vector<std::pair<int, std::string>> TestModem::Handled() const {
    std::lock_guard<std::mutex> lock(mutex_);
    // Returns a copy made under the lock, so the caller never reads handled_ while the receiver is
    // appending to it.
    return handled_;
}

std::vector<std::string> TestModem::Queued() {
    std::vector<std::string> lines;
    GSM::AnswerQueue& queue = Answers();
    // Drains the queue, describing each line.
    while (queue.Count() > 0) {
        // The budget is zeroed before each step so that HasFinal and WaitFinal only look at lines
        // already queued.
        queue.SetBudget(0);
        const int isFinal = queue.HasFinal();
        std::string text;
        int code = 0;
        if (isFinal) {
            try {
                // WaitFinal consumes the final line. A failing final arrives as a thrown KtResult
                // that becomes the code, while a successful one leaves code at 0.
                queue.WaitFinal();
            } catch (KtResult failure) {
                code = failure;
            }
            lines.push_back("final:" + std::to_string(code));
            continue;
        }
        GSM::AnswerLine& line = queue.NextLine();
        lines.push_back("info:" + std::string(line.Text(), line.Length()));
        // NextLine only reads the front line, so an info line has to be popped explicitly or the
        // loop would see it again.
        queue.PopFront();
    }
    return lines;
}

PtyPair::PtyPair() {
    char name[256] = {};
    // openpty writes the slave's path into name, and the tests pass that path to Open.
    if (openpty(&master_, &slave_, name, nullptr, nullptr) != 0) {
        throw std::runtime_error("openpty failed");
    }
    slavePath_ = name;
    termios raw{};
    tcgetattr(master_, &raw);
    // cfmakeraw turns off line editing and echo, so bytes cross the pair unchanged.
    cfmakeraw(&raw);
    tcsetattr(master_, TCSANOW, &raw);
}

PtyPair::~PtyPair() {
    // Either descriptor may already be -1, for example after CloseMaster, and is then skipped.
    if (master_ != -1) close(master_);
    if (slave_ != -1) close(slave_);
}

void PtyPair::Write(const std::string& bytes) {
    size_t done = 0;
    // write may accept only part of the data, so the loop continues until every byte is out. Zero
    // or an error throws.
    while (done < bytes.size()) {
        const ssize_t n = write(master_, bytes.data() + done, bytes.size() - done);
        if (n <= 0) throw std::runtime_error("write to pty master failed");
        done += static_cast<size_t>(n);
    }
}

std::string PtyPair::Read(int timeoutMs, const std::string& until) {
    std::string bytes;
    // A single deadline covers the whole call: each poll waits only for the time still left, so
    // several chunks cannot stretch past timeoutMs.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0) break;
        pollfd ready{master_, POLLIN, 0};
        if (poll(&ready, 1, static_cast<int>(left)) <= 0) break;
        char chunk[4096];
        const ssize_t n = read(master_, chunk, sizeof chunk);
        if (n <= 0) break;
        bytes.append(chunk, static_cast<size_t>(n));
        if (!until.empty() && bytes.find(until) != std::string::npos) break;
    }
    return bytes;
}

void PtyPair::HangUp() {
    // The port test calls this only when running as root; a failing ioctl throws.
    if (ioctl(slave_, TIOCVHANGUP) != 0) throw std::runtime_error("TIOCVHANGUP failed");
}

void PtyPair::CloseMaster() {
    // Setting master_ to -1 keeps the destructor from closing the descriptor a second time.
    close(master_);
    master_ = -1;
}

AnsweringPeer::AnsweringPeer(PtyPair& pty, Answer answer)
    : pty_(pty), answer_(answer), thread_([this] { Run(); }) {}

AnsweringPeer::~AnsweringPeer() {
    // Run checks stop_ between polls of at most 20 ms, so the join waits about that long plus any
    // answer in progress.
    stop_ = true;
    thread_.join();
}

std::vector<std::string> AnsweringPeer::Commands() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return commands_;
}

void AnsweringPeer::Run() {
    std::string pending;
    while (!stop_) {
        pollfd ready{pty_.Master(), POLLIN, 0};
        // The 20 ms poll timeout lets the loop notice stop_ even when no bytes come in.
        if (poll(&ready, 1, 20) <= 0) continue;
        char chunk[4096];
        const ssize_t n = read(pty_.Master(), chunk, sizeof chunk);
        // End of file or a read error on the master ends the thread.
        if (n <= 0) return;
        pending.append(chunk, static_cast<size_t>(n));
        size_t end;
        // Each CR ends one command, and an LF right after it is dropped too. Text with no CR yet
        // waits in pending for the next chunk.
        while ((end = pending.find('\r')) != std::string::npos) {
            std::string command = pending.substr(0, end);
            pending.erase(0, end + 1);
            if (!pending.empty() && pending[0] == '\n') pending.erase(0, 1);
            {
                std::lock_guard<std::mutex> lock(mutex_);
                commands_.push_back(command);
            }
            // The reply is written on this thread before the next command in pending is handled,
            // so replies go out in command order.
            pty_.Write(answer_(command));
        }
    }
}

}  // namespace transport_test
