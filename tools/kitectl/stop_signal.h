// SPDX-License-Identifier: GPL-2.0-or-later
// SIGINT, SIGTERM and SIGHUP for a kitectl that holds the card: the handler
// only writes the signal's number into a pipe (async-signal-safe), and the
// holding loop wakes on that pipe and ends the work in order.
#pragma once

class StopSignal {
  public:
    static StopSignal& Instance();

    // Installs the handlers (once).
    void Install();
    // Readable once a signal arrived.
    int Descriptor() const { return pipe_[0]; }
    // Whether a signal arrived (it stays raised).
    bool Raised();
    // The number of the last signal, 0 before the first.
    int Number() const;

  private:
    StopSignal();
    static void Handler(int signalNumber);

    int pipe_[2] = {-1, -1};
    bool raised_ = false;
    bool installed_ = false;
};
