// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/lib/driver_tree.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>

namespace cardsim {
namespace {

// Creates one directory level with mode 0755 (less the umask). An existing directory is accepted,
// so Prepare can run again on a tree that is already there.
void MakeDirectory(const std::string& path) {
    if (mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) {
        throw std::runtime_error("cardsim: mkdir " + path + ": " + strerror(errno));
    }
}

}  // namespace

// Trailing slashes are dropped so paths join with a single '/'; "/tmp/card//" becomes "/tmp/card",
// and a lone "/" is kept.
DriverTree::DriverTree(std::string root) : root_(std::move(root)) {
    while (root_.size() > 1 && root_.back() == '/') root_.pop_back();
}

std::string DriverTree::RoleFile(int index) const {
    return root_ + "/proc/vyn/devices/ttyHS" + std::to_string(index);
}

std::string DriverTree::NetworkFile() const {
    return root_ + "/proc/vyn/devices/vyn0";
}

std::string DriverTree::NodePath(int index) const {
    return root_ + "/dev/ttyHS" + std::to_string(index);
}

// mkdir makes one level at a time, so this order creates each parent before its child.
void DriverTree::Prepare() const {
    MakeDirectory(root_);
    MakeDirectory(root_ + "/proc");
    MakeDirectory(root_ + "/proc/vyn");
    MakeDirectory(root_ + "/proc/vyn/devices");
    MakeDirectory(root_ + "/dev");
}

// The content goes to path plus ".new" first, then rename puts it at path in one step. A short
// write or a failed rename removes the aside file and throws.
void DriverTree::WriteAtomically(const std::string& path, const std::string& content) const {
    std::string aside = path + ".new";
    int fd = open(aside.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) throw std::runtime_error("cardsim: create " + aside + ": " + strerror(errno));
    bool ok = write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size());
    close(fd);
    if (!ok || rename(aside.c_str(), path.c_str()) != 0) {
        unlink(aside.c_str());
        throw std::runtime_error("cardsim: write " + path + ": " + strerror(errno));
    }
}

void DriverTree::PublishRole(int index, const std::string& word) const {
    WriteAtomically(RoleFile(index), word + "\n");
}

void DriverTree::WithdrawRole(int index) const {
    // A failed unlink, such as for a file already gone, is ignored, so withdrawing twice does
    // nothing more.
    unlink(RoleFile(index).c_str());
}

void DriverTree::PublishNetwork(const std::string& word) const {
    WriteAtomically(NetworkFile(), word + "\n");
}

void DriverTree::WithdrawNetwork() const {
    unlink(NetworkFile().c_str());
}

void DriverTree::PublishNode(int index, const std::string& target) const {
    std::string node = NodePath(index);
    std::string aside = node + ".new";
    // A leftover aside link from an earlier failed call would make symlink fail, so it is removed
    // first.
    unlink(aside.c_str());
    if (symlink(target.c_str(), aside.c_str()) != 0 || rename(aside.c_str(), node.c_str()) != 0) {
        unlink(aside.c_str());
        throw std::runtime_error("cardsim: link " + node + ": " + strerror(errno));
    }
}

void DriverTree::WithdrawNode(int index) const {
    unlink(NodePath(index).c_str());
}

}  // namespace cardsim
