// SPDX-License-Identifier: GPL-2.0-or-later
// The files a card's kernel driver publishes, under a root directory (the
// host's KITE_ROOT): proc/vyn/devices/ttyHS<n> and proc/vyn/devices/vyn0 hold
// the role word of each port, dev/ttyHS<n> is the port's device node (here a
// symbolic link to a pseudo-terminal slave).
#pragma once

#include <string>

namespace cardsim {

class DriverTree {
  public:
    explicit DriverTree(std::string root);

    const std::string& Root() const { return root_; }
    std::string RoleFile(int index) const;  // <root>/proc/vyn/devices/ttyHS<n>
    std::string NetworkFile() const;        // <root>/proc/vyn/devices/vyn0
    std::string NodePath(int index) const;  // <root>/dev/ttyHS<n>

    // Creates the directories; throws std::runtime_error.
    void Prepare() const;

    // Files are replaced atomically (written aside, then renamed), so a reader
    // never sees a half-written role word.
    void PublishRole(int index, const std::string& word) const;
    void WithdrawRole(int index) const;
    void PublishNetwork(const std::string& word) const;
    void WithdrawNetwork() const;
    void PublishNode(int index, const std::string& target) const;
    void WithdrawNode(int index) const;

  private:
    void WriteAtomically(const std::string& path, const std::string& content) const;

    std::string root_;
};

}  // namespace cardsim
