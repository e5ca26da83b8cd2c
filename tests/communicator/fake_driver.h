// SPDX-License-Identifier: GPL-2.0-or-later
// A hand-made driver tree under a private KITE_ROOT: role files under
// proc/vyn/devices and plain files standing in for the device nodes. Enough
// for card detection, which only reads role words and tests that nodes exist.
#pragma once

#include <string>

class FakeDriverRoot {
  public:
    // Creates the tree and points KITE_ROOT at it (set before any monitor
    // thread starts; restored on destruction).
    FakeDriverRoot();
    ~FakeDriverRoot();
    FakeDriverRoot(const FakeDriverRoot&) = delete;
    FakeDriverRoot& operator=(const FakeDriverRoot&) = delete;

    const std::string& Root() const { return root_; }

    // Writes proc/vyn/devices/<entry> with the given content.
    void Publish(const std::string& entry, const std::string& content);
    void Withdraw(const std::string& entry);
    void CreateNode(int n);
    void RemoveNode(int n);

    // The usual card: ttyHS0 "Application", ttyHS2 "Modem", vyn0 "Network",
    // nodes first, then the role files.
    void PlugStandardCard();
    // Role files first, then the nodes.
    void UnplugStandardCard();

  private:
    std::string root_;
    std::string previousRoot_;
    bool hadPreviousRoot_ = false;
};
