// SPDX-License-Identifier: LGPL-2.1-or-later
// Watches the device directory ($KITE_ROOT/dev) for serial nodes of the
// card (ttyHS<n>) appearing or going, so that the monitor scans at once
// instead of at its next turn. Without inotify (or without the directory)
// the wait is a plain pause and only the regular scans see a card.
#pragma once

#include <atomic>
#include <string>

class DeviceWatch {
  public:
    DeviceWatch();
    ~DeviceWatch();
    DeviceWatch(const DeviceWatch&) = delete;
    DeviceWatch& operator=(const DeviceWatch&) = delete;

    // Waits up to ms milliseconds (never less, unless a node changed, wakeFd
    // became readable or *stop became non-zero); true as soon as a ttyHS<n>
    // node was created, removed or renamed. wakeFd (an eventfd, or -1) lets a
    // stop request end the wait at once; it is left readable, so every later
    // wait ends at once too. With it the wait is a single poll; without it
    // *stop is looked at every 200 ms.
    bool WaitForNodeChange(unsigned ms, const std::atomic<int>& stop, int wakeFd = -1);

    // Whether node changes are seen (inotify works and the directory exists).
    bool Watching() const { return watching_; }

  private:
    // Tries to watch the directory (again, if it was missing before).
    void Arm();
    bool DrainNodeEvents();

    int fd_ = -1;
    bool watching_ = false;
    std::string directory_;
};

// Whether a directory entry's name is a serial node of the card
// ("ttyHS" and one or more digits).
bool IsCardNodeName(const char* name);
