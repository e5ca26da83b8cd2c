// SPDX-License-Identifier: LGPL-2.1-or-later
// GSM::Port: the card's command port, a serial device node.
//
// Opens and configures the device, runs the receiver thread that hands every
// received byte to OnRxChar, writes command bytes and logs all traffic. When
// the driver lets go of the port (card pulled, driver unloaded) the receiver
// tells OnDriverReleased once and ends, leaving the port open for its owner
// to close.
//
// The receiver calls the virtual operations below, so the most derived class
// must Close() the port in its own destructor.
#pragma once

#include <termios.h>

#include <atomic>

#include "kite/frame/event.h"
#include "kite/frame/kt_string.h"
#include "kite/frame/mutex.h"
#include "kite/frame/thread.h"

namespace GSM {

class Port : public Thread {
  public:
    Port() = default;
    ~Port() override;

    // Opens the device read-write in blocking mode, takes the card's hold
    // (KtErrorCardInUse when another program has it) and starts the receiver.
    // With configure 1 the settings are saved, the driver's input discarded
    // and the serial settings applied; with 0 they are left alone. Raises a
    // result code after closing the port again.
    virtual void Open(const char* path, int configure);
    // Stops the receiver, restores the settings, closes the device. Never
    // fails.
    void Close();
    // Writes once; *length receives the count actually written. Sensitive
    // bytes are not logged.
    void Write(const char* data, int* length, int sensitive);

    // Refuses writes from now on (the device is shutting down); the next Open
    // clears it.
    void SetGoingDown(int on) { goingDown_.store(on ? 1 : 0); }
    int IsGoingDown() const { return goingDown_.load(); }
    int IsOpen() const { return fd_.load() != -1; }
    // The open, locked descriptor (-1 when closed): the proof a helper
    // program asks for that this process holds the card.
    int Descriptor() const { return fd_.load(); }
    // While set, received bytes are not shown in the traffic log: the card
    // may be echoing a command that carries a secret.
    void SetQuietReads(int on) { quietReads_.store(on ? 1 : 0); }
    const KtString& Path() const { return path_; }

    // ---- Receiver ---------------------------------------------------------------
    void Loop() override;
    // Asks the receiver to end and interrupts its blocked read. Always 1, so
    // that Stop waits and, if need be, cancels.
    int SignalStop() override;

    // One received byte, in order, on the receiver thread.
    virtual void OnRxChar(char c) = 0;
    // The device-removal hook: the driver released the port. Called once, on
    // the receiver thread, which then ends.
    virtual void OnDriverReleased() = 0;

  private:
    int StopRequested() const;
    // Closes the descriptor, first restoring the saved settings if asked.
    void CloseDevice(int restore);

    std::atomic<int> fd_{-1};
    termios savedSettings_{};
    int settingsSaved_ = 0;
    // The terminal was put in exclusive mode and is taken out of it on close.
    int exclusive_ = 0;
    KtString path_;
    // Set by the receiver once it is ready to read.
    Event receiverReady_;
    int stopRequested_ = 0;
    mutable RecursiveMutex portMutex_;
    int configure_ = 1;
    std::atomic<int> goingDown_{0};
    std::atomic<int> quietReads_{0};
};

}  // namespace GSM
