// SPDX-License-Identifier: GPL-2.0-or-later
// Keeping kitectl off a card that someone else is using.
//
// The desktop program takes an exclusive flock on its own executable file
// for as long as it runs (its single-instance guard). kitectl looks for that
// file next to its own executable and in the install prefix's bin directory
// and takes a shared, non-blocking flock on each one it finds: refused means
// the window is running. kitectl keeps the shared lock until it ends, so a
// window started meanwhile finds its file locked and does not start.
//
// Two kitectl runs on one card exclude each other with an exclusive flock on
// the driver's device directory (under KITE_ROOT), which exists exactly when
// a card driver is loaded.
#pragma once

#include <string>
#include <vector>

// Where the desktop program's file may be: next to this program and in the
// install prefix's bin directory.
std::vector<std::string> WindowProgramCandidates();

class WindowGuard {
  public:
    WindowGuard() = default;
    ~WindowGuard();
    WindowGuard(const WindowGuard&) = delete;
    WindowGuard& operator=(const WindowGuard&) = delete;

    // Takes the shared lock on every candidate that exists. Returns false,
    // with the path of the locked file, when the window holds one.
    bool Acquire(const std::vector<std::string>& candidates, std::string* heldPath);

  private:
    std::vector<int> descriptors_;
};

class CardLock {
  public:
    enum class Outcome { Held, NoDriver, Busy };

    CardLock() = default;
    ~CardLock();
    CardLock(const CardLock&) = delete;
    CardLock& operator=(const CardLock&) = delete;

    // One non-blocking attempt on the driver's device directory.
    Outcome TryAcquire();

  private:
    int fd_ = -1;
};

// The driver's device directory as opened (with the KITE_ROOT prefix); it
// also names the card for the control channel.
std::string CardLockPath();
