// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/netcfg/caller_checks.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <ifaddrs.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "kite/connection/helper_faults.h"
#include "kite/frame/platform_root.h"

namespace netcfg {

namespace {

// The driver's word for the command port in its role file.
constexpr char kCommandPortRole[] = "Application";
// How many serial nodes CommandPortDevice tries, numbered 0 to 5, through KtSerialDeviceNode.
constexpr int kPortCount = 6;

// A folder only root can change: root's, and writable by no one else
// unless sticky (then others cannot move root's entries either).
bool OnlyRootChanges(const std::string& path) {
    struct stat info {};
    // lstat does not follow a symlink, so a link in place of a folder fails the S_ISDIR test and
    // is refused.
    if (lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != 0) return false;
    // Group or other write is allowed only with the sticky bit, as on /tmp, where only an entry's
    // owner or root may delete or rename it.
    return (info.st_mode & (S_IWGRP | S_IWOTH)) == 0 || (info.st_mode & S_ISVTX) != 0;
}

std::string ReadSmallFile(const std::string& path) {
    // O_NOFOLLOW refuses a symlink at the last path part, and O_NONBLOCK keeps open from waiting
    // on a FIFO or a device.
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return "";
    char buffer[256];
    // One read of at most 256 bytes: a longer file is cut off, and an error or an empty file gives
    // "".
    const ssize_t length = read(fd, buffer, sizeof buffer);
    close(fd);
    return length > 0 ? std::string(buffer, static_cast<std::size_t>(length)) : "";
}

// The device numbers of the card's command port under the root, or false.
bool CommandPortDevice(const std::string& root, dev_t* device) {
    for (int n = 0; n < kPortCount; ++n) {
        const std::string node = KtSerialDeviceNode(n);
        const std::string role = ReadSmallFile(
            root + KtSystemPathText(SystemPath::DriverDevicesDir) + node.substr(node.rfind('/')));
        // The role must be exactly the word or the word followed by a newline: "Application\n"
        // matches, "ApplicationX" does not.
        if (role.compare(0, sizeof kCommandPortRole - 1, kCommandPortRole) != 0 ||
            (role.size() > sizeof kCommandPortRole - 1 &&
             role[sizeof kCommandPortRole - 1] != '\n'))
            continue;
        struct stat info {};
        // The first port whose role matches decides. If its node is not a character device, the
        // search ends with false instead of trying the other ports.
        if (stat((root + node).c_str(), &info) != 0 || !S_ISCHR(info.st_mode)) return false;
        *device = info.st_rdev;
        return true;
    }
    return false;
}

// Whether an exclusive flock is held through the descriptor itself (not
// merely by someone on the same file): the kernel lists such locks with
// the descriptor.
bool LockHeldThrough(int fd) {
    std::ifstream in("/proc/self/fdinfo/" + std::to_string(fd));
    std::string line;
    while (std::getline(in, line)) {
        // A lock line must name both FLOCK and WRITE; if the fdinfo file cannot be read, no line
        // matches and the answer is false.
        if (line.compare(0, 5, "lock:") == 0 && line.find(" FLOCK ") != std::string::npos &&
            line.find(" WRITE ") != std::string::npos)
            return true;
    }
    return false;
}

bool Refuse(std::string* why, const std::string& sentence) {
    *why = sentence;
    return false;
}

}  // namespace

bool MayRunHelper(std::string* why) {
    // Root passes first, then the primary group, then the supplementary groups.
    if (getuid() == 0) return true;
    const group* entry = getgrnam(GSM::kHelperGroup);
    if (entry == nullptr)
        return Refuse(why,
                      std::string("only root may use it: there is no group ") + GSM::kHelperGroup);
    if (getgid() == entry->gr_gid) return true;
    // getgroups(0, nullptr) returns only the count. If the second call returns a different count,
    // the list is not searched and the caller is refused.
    const int count = getgroups(0, nullptr);
    std::vector<gid_t> groups(count > 0 ? static_cast<std::size_t>(count) : 0);
    if (count > 0 && getgroups(count, groups.data()) == count) {
        for (gid_t g : groups)
            if (g == entry->gr_gid) return true;
    }
    return Refuse(why, std::string("only root and members of the group ") + GSM::kHelperGroup +
                           " may use it");
}

bool TrustedRoot(const std::string& prefix, std::string* resolved, std::string* why) {
    // An empty prefix or "/" means the real root; resolved is empty, and nothing is checked.
    if (prefix.empty() || prefix == "/") {
        resolved->clear();
        return true;
    }
    char real[PATH_MAX];
    if (realpath(prefix.c_str(), real) == nullptr) return Refuse(why, "no root prefix " + prefix);
    const std::string path = real;
    // Every folder from / down to the prefix, and the driver's folders in
    // it: none of them may be changed by anyone but root.
    std::vector<std::string> folders{"/"};
    // Collects every ancestor of the resolved path: for "/opt/r", slash 4 adds "/opt", then npos
    // adds "/opt/r" and the loop ends.
    for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        folders.push_back(path.substr(0, slash));
        if (slash == std::string::npos) break;
    }
    // The driver's folders and /dev inside the prefix must pass the same check, since the port's
    // role file and node are looked up there.
    for (const char* inside : {"/proc", "/proc/vyn", "/proc/vyn/devices", "/dev"})
        folders.push_back(path + inside);
    for (const std::string& folder : folders) {
        if (!OnlyRootChanges(folder))
            return Refuse(why,
                          "the root prefix " + prefix + " is not root's alone (" + folder + ")");
    }
    *resolved = path == "/" ? "" : path;
    return true;
}

bool HoldsCard(int fd, const std::string& root, std::string* why) {
    const std::string ask = "pass the card's command port, open and locked, as descriptor " +
                            std::to_string(kCardPortDescriptor);
    struct stat passed {};
    // fstat fails when nothing is open at that descriptor, so the caller is told what to pass.
    if (fstat(fd, &passed) != 0) return Refuse(why, "no card port given: " + ask);
    dev_t port = 0;
    if (!CommandPortDevice(root, &port)) return Refuse(why, "no card is present");
    // The passed descriptor must be the same character device, by device numbers, as the node the
    // driver marks as command port.
    if (!S_ISCHR(passed.st_mode) || passed.st_rdev != port)
        return Refuse(why, "descriptor " + std::to_string(fd) + " is not the card's command port");
    // Checked last, after the descriptor is known to be the port, so a lock on some other file
    // cannot pass.
    if (!LockHeldThrough(fd))
        return Refuse(why, "the card's lock is not held through descriptor " + std::to_string(fd));
    return true;
}

bool IsUsableAddressClass(const in_addr& address) {
    const uint32_t host = ntohl(address.s_addr);
    const unsigned first = host >> 24;
    return first != 0 && first != 127 && first < 224;
}

bool IsUsableAddress(const in_addr& address, std::string* why) {
    char text[INET_ADDRSTRLEN] = "";
    inet_ntop(AF_INET, &address, text, sizeof text);
    if (!IsUsableAddressClass(address))
        return Refuse(why, std::string(text) +
                               " is no address for a host (unspecified, loopback, multicast or "
                               "reserved)");
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return Refuse(why, "cannot list the host's addresses");
    std::string holder;
    for (const ifaddrs* a = list; a != nullptr; a = a->ifa_next) {
        if (a->ifa_addr == nullptr || a->ifa_addr->sa_family != AF_INET) continue;
        // Addresses already on the card's own interface are ignored, so the one it holds does not
        // block itself.
        if (strcmp(a->ifa_name, kKtInterfaceName) == 0) continue;
        // When several interfaces hold the address, the last one in the list is the one named.
        if (reinterpret_cast<const sockaddr_in*>(a->ifa_addr)->sin_addr.s_addr == address.s_addr)
            holder = a->ifa_name;
    }
    freeifaddrs(list);
    if (!holder.empty()) return Refuse(why, std::string(text) + " is already on " + holder);
    return true;
}

}  // namespace netcfg
