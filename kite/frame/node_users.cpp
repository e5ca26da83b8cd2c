// SPDX-License-Identifier: LGPL-2.1-or-later
#include "kite/frame/node_users.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <mutex>

#include "kite/frame/platform_root.h"

namespace {

// A decimal directory name (a process or a descriptor number), else -1.
long NumberOf(const char* name) {
    if (*name < '0' || *name > '9') return -1;
    char* end = nullptr;
    const long value = std::strtol(name, &end, 10);
    return *end == '\0' ? value : -1;
}

std::vector<long> NumberedEntries(const std::string& directory) {
    std::vector<long> numbers;
    DIR* dir = opendir(directory.c_str());
    if (dir == nullptr) return numbers;
    while (const dirent* entry = readdir(dir)) {
        const long number = NumberOf(entry->d_name);
        if (number >= 0) numbers.push_back(number);
    }
    closedir(dir);
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

// A small file of /proc, "" when it cannot be read. Read with the system's
// calls: a process may end between the open and the read, and the stream
// library answers that failing read with an exception of its own.
std::string FileText(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return "";
    std::string text;
    char chunk[512];
    for (;;) {
        const ssize_t got = read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        text.append(chunk, static_cast<size_t>(got));
        if (text.size() > 64 * 1024) break;  // /proc files read here are short
    }
    close(fd);
    return text;
}

std::string ProgramName(const std::string& processDir) {
    std::string name = FileText(processDir + "/comm");
    while (!name.empty() && (name.back() == '\n' || name.back() == '\r')) name.pop_back();
    return name;
}

// Pseudo-terminal slaves (/dev/pts/<n>) have majors 136 to 143 and the index
// n spread over them; their masters are opens of the multiplexer (5, 2).
constexpr unsigned kFirstPtySlaveMajor = 136;
constexpr unsigned kLastPtySlaveMajor = 143;
constexpr unsigned kPtyMultiplexerMajor = 5;
constexpr unsigned kPtyMultiplexerMinor = 2;

// The pseudo-terminal index of a slave device, else -1.
long PtyIndex(dev_t device) {
    const unsigned majorNumber = major(device);
    if (majorNumber < kFirstPtySlaveMajor || majorNumber > kLastPtySlaveMajor) return -1;
    return static_cast<long>((majorNumber - kFirstPtySlaveMajor) * 256 + minor(device));
}

bool IsPtyMultiplexer(const struct stat& target) {
    return S_ISCHR(target.st_mode) && major(target.st_rdev) == kPtyMultiplexerMajor &&
           minor(target.st_rdev) == kPtyMultiplexerMinor;
}

// The value of a "name:\tvalue" line of a descriptor's information, else -1.
long FdInfoNumber(const std::string& fdinfo, const std::string& name) {
    const std::string key = name + ":\t";
    const size_t at = fdinfo.find(key);
    if (at != 0 && (at == std::string::npos || fdinfo[at - 1] != '\n')) return -1;
    return NumberOf(
        fdinfo.substr(at + key.size(), fdinfo.find('\n', at) - at - key.size()).c_str());
}

std::mutex gHolderMutex;
std::string gHolderSentence;

}  // namespace

bool KtFdInfoShowsFlock(const std::string& fdinfo) {
    size_t line = 0;
    while (line < fdinfo.size()) {
        size_t end = fdinfo.find('\n', line);
        if (end == std::string::npos) end = fdinfo.size();
        const std::string text = fdinfo.substr(line, end - line);
        if (text.compare(0, 5, "lock:") == 0 && text.find(" FLOCK ") != std::string::npos) {
            return true;
        }
        line = end + 1;
    }
    return false;
}

std::vector<KtNodeUser> KtFindNodeUsers(const std::string& path) {
    std::vector<KtNodeUser> users;
    struct stat node {};
    if (stat(path.c_str(), &node) != 0 || !S_ISCHR(node.st_mode)) return users;
    const std::string table = KtProcessTableDir();
    const long self = static_cast<long>(getpid());
    const long ptyIndex = PtyIndex(node.st_rdev);
    for (const long pid : NumberedEntries(table)) {
        if (pid == self) continue;
        const std::string processDir = table + "/" + std::to_string(pid);
        // Unreadable for another user's process without privilege: skipped.
        bool found = false;
        bool otherSide = false;
        KtNodeUser user;
        for (const long fd : NumberedEntries(processDir + "/fd")) {
            struct stat target {};
            const std::string link = processDir + "/fd/" + std::to_string(fd);
            if (stat(link.c_str(), &target) != 0) continue;
            const std::string info = processDir + "/fdinfo/" + std::to_string(fd);
            // The holder of a pseudo-terminal's master plays the device
            // behind the port (a card simulator); it is not a user of it.
            if (ptyIndex >= 0 && IsPtyMultiplexer(target) &&
                FdInfoNumber(FileText(info), "tty-index") == ptyIndex) {
                otherSide = true;
            }
            if (!S_ISCHR(target.st_mode) || target.st_rdev != node.st_rdev) continue;
            found = true;
            if (KtFdInfoShowsFlock(FileText(info))) user.holdsCard = true;
        }
        if (!found || otherSide) continue;
        user.pid = static_cast<pid_t>(pid);
        user.program = ProgramName(processDir);
        users.push_back(user);
    }
    return users;
}

std::string KtNodeUserSentence(const KtNodeUser* user, const std::string& node) {
    if (user == nullptr) return "another program has " + node + " open";
    const std::string name = user->program.empty() ? "a program" : user->program;
    return name + " (pid " + std::to_string(user->pid) + ") has " + node + " open";
}

void KtSetPortHolderSentence(const std::string& sentence) {
    std::lock_guard<std::mutex> hold(gHolderMutex);
    gHolderSentence = sentence;
}

std::string KtPortHolderSentence() {
    std::lock_guard<std::mutex> hold(gHolderMutex);
    return gHolderSentence;
}
