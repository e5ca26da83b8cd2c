// SPDX-License-Identifier: GPL-2.0-or-later
// While a kitectl holds the card (monitor, connect, a call), other kitectl
// runs for the same card cannot open it; they hand their command to the
// holder instead, which runs it in its own library session and sends back
// the output and the exit status. That is how 'kitectl disconnect' ends the
// connection that 'kitectl connect' holds, and how 'kitectl status' shows it.
//
// The channel is a Unix socket file named after the card's driver directory,
// in a directory only the user may enter: $XDG_RUNTIME_DIR, for root
// /run/wayfarerlink (under KITE_ROOT), and for a user without a runtime
// directory /tmp/wayfarerlink-<uid>; the directory must be the user's and
// mode 0700, or there is no channel. No other user can therefore take the
// name first. Both ends check the other's credentials: only the
// same user (or root) may talk to a holder, and a client talks only to a
// holder of the same user (or root), so secrets on the channel stay
// between the user's own processes.
//
// Request: u32 count, then count times (u32 length, bytes). Reply: i32 exit
// status, u32 length, output bytes, u32 length, error-stream bytes. Numbers
// in the host's byte order (both ends are on one machine). A client of
// another user gets a refusal (status 4) without its request being read.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

// The socket file's path for a card; "" when there is no private directory
// to hold it.
std::string ControlSocketName(const std::string& cardPath);

using ControlHandler =
    std::function<int(const std::vector<std::string>& argv, std::string* out, std::string* err)>;

class ControlServer {
  public:
    ControlServer() = default;
    ~ControlServer();
    ControlServer(const ControlServer&) = delete;
    ControlServer& operator=(const ControlServer&) = delete;

    // Listens and serves one request at a time on a thread of its own.
    bool Start(const std::string& name, ControlHandler handler);
    // Stops listening; a request being served is finished first.
    void Stop();
    bool Running() const { return listener_ >= 0; }

  private:
    void Serve();
    void ServeClient(int client);

    int listener_ = -1;
    int stop_[2] = {-1, -1};
    std::string path_;
    ControlHandler handler_;
    std::thread thread_;
};

enum class ForwardOutcome {
    NoHolder,  // nobody listens (or not one of ours)
    Done,      // the holder ran the command; *status is its exit status
    Broken,    // the holder went away during the command
};

// Whether a holder we may talk to listens on the name.
bool HolderListening(const std::string& name);

// Sends argv to the holder and copies its output to out and err.
ForwardOutcome ForwardToHolder(const std::string& name, const std::vector<std::string>& argv,
                               FILE* out, FILE* err, int* status);
