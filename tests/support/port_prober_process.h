// SPDX-License-Identifier: GPL-2.0-or-later
// The stand-in modem prober (tests/helpers/port_prober.cpp) as a child
// process, its standard input and output on pipes.
#pragma once

#include <sys/types.h>

#include <string>

class PortProber {
  public:
    PortProber() = default;
    ~PortProber();
    PortProber(const PortProber&) = delete;
    PortProber& operator=(const PortProber&) = delete;

    // Starts it on the port's node (the path to open, root prefix included).
    bool Start(const std::string& node);
    pid_t Pid() const { return pid_; }
    // The next line it prints: "opened", "OK", "exclusive 1"... ("" when
    // none came within 10 s).
    std::string Line();
    // Sends a request line: "at" or "exclusive".
    bool Ask(const std::string& request);
    // Ends its input, so it closes the port and ends; its wait status.
    int LetGo();

  private:
    pid_t pid_ = -1;
    int in_ = -1;
    int out_ = -1;
};
