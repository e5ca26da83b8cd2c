// SPDX-License-Identifier: GPL-2.0-or-later
// One running copy of the window per user.
//
// The first copy takes an exclusive flock on a lock file in the user's
// runtime directory and listens on a Unix socket beside it, readable and
// writable by the user alone. A later copy, from the desktop entry or a
// terminal, finds the lock taken, asks the first over the socket to bring
// its window forward, and ends.
//
// The directory is $XDG_RUNTIME_DIR when it is a directory of the user's
// own; otherwise a private directory "WayfarerlinkConnect-<uid>" (0700) in
// the temporary directory, refused when anyone else owns it or may enter it.
#pragma once

#include <functional>
#include <string>
#include <thread>

class SingleInstance {
  public:
    enum class Outcome {
        First,         // this is the only copy: the lock is held until the end
        OtherRaised,   // another copy runs and brought its window forward
        OtherRunning,  // another copy runs but did not answer
        Unchecked,     // no private directory: the guard is skipped
    };

    SingleInstance() = default;
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // Takes the lock, or asks the copy that holds it to come forward.
    Outcome Claim();
    // The first copy answers every request on the socket by calling
    // bringForward, on a thread of its own, until destroyed. False when the
    // socket could not be made.
    bool Listen(std::function<void()> bringForward);
    // The directory that holds the lock and the socket ("" before Claim).
    const std::string& Directory() const { return directory_; }

  private:
    void Serve();
    void Answer(int connection);

    std::string directory_;
    int lockFd_ = -1;
    int listenFd_ = -1;
    int stopPipe_[2] = {-1, -1};
    std::function<void()> bringForward_;
    std::thread listener_;
};
