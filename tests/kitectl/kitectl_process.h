// SPDX-License-Identifier: GPL-2.0-or-later
// The real kitectl program as a child process: started with posix_spawn and
// an argument vector, KITE_ROOT in its environment, its standard input fed
// from a string and its two output streams collected as they arrive.
//
//   KitectlProcess monitor({"monitor"}, {sim.Root()});
//   ASSERT_TRUE(monitor.WaitForOutput("device: Initialized", 5000));
//   monitor.Signal(SIGTERM);
//   EXPECT_EQ(monitor.Wait(5000), 0);
#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct KitectlOptions {
    std::string root;   // KITE_ROOT for the child ("" leaves it out); XDG_DATA_HOME below it
    std::string input;  // written to its standard input, which is then closed
    std::string program = KITECTL_PROGRAM;
};

class KitectlProcess {
  public:
    KitectlProcess(const std::vector<std::string>& arguments, const KitectlOptions& options);
    ~KitectlProcess();
    KitectlProcess(const KitectlProcess&) = delete;
    KitectlProcess& operator=(const KitectlProcess&) = delete;

    bool Started() const { return pid_ > 0; }
    pid_t Pid() const { return pid_; }
    // Waits until the output (or error) stream holds text.
    bool WaitForOutput(const std::string& text, int timeoutMs);
    bool WaitForError(const std::string& text, int timeoutMs);
    void Signal(int signalNumber);
    // The exit status, or -1 when it did not end in time (it is killed then)
    // or ended by a signal.
    int Wait(int timeoutMs);
    std::string Out() const;
    std::string Err() const;

  private:
    void Collect(int outFd, int errFd);
    bool WaitForText(const std::string& (KitectlProcess::*stream)() const, const std::string& text,
                     int timeoutMs);
    const std::string& OutLocked() const { return out_; }
    const std::string& ErrLocked() const { return err_; }

    pid_t pid_ = -1;
    bool reaped_ = false;
    int status_ = -1;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::string out_, err_;
    bool closed_ = false;
    std::thread reader_;
};

struct KitectlResult {
    int status;  // exit status, -1 when killed or timed out
    std::string out;
    std::string err;
};

// Runs kitectl to its end (at most timeoutMs).
KitectlResult RunKitectl(const std::vector<std::string>& arguments, const KitectlOptions& options,
                         int timeoutMs = 30000);
