// SPDX-License-Identifier: GPL-2.0-or-later
#include "reliability/resource_watch.h"

#include <dirent.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/library_fixture.h"

namespace {

// Re-exports the fixture's protected DescriptorCount and ThreadCount so the free functions below
// can reach them. They are called as Counter::ThreadCount() with no object, so both must be
// static, and this struct is never instantiated.
struct Counter : LibraryWithCard {
    using LibraryWithCard::DescriptorCount;
    using LibraryWithCard::ThreadCount;
};

// Finds the line that starts with "VmRSS:". std::stol skips the blanks after the six-character
// prefix and stops at the unit, so "VmRSS:    5120 kB" gives 5120. Returns -1 when the line is not
// found.
long ResidentKb() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    }
    return -1;
}

}  // namespace

// The three values are sampled one after another, so they do not form one atomic snapshot.
ResourceCounts ResourceCounts::Now() {
    ResourceCounts counts;
    counts.threads = Counter::ThreadCount();
    counts.descriptors = Counter::DescriptorCount();
    counts.rssKb = ResidentKb();
    return counts;
}

std::string ResourceCounts::Describe() const {
    std::ostringstream text;
    text << threads << " threads, " << descriptors << " descriptors, " << rssKb << " kB resident";
    return text.str();
}

// Skips "." and "..". The directory stream opened here is itself one of the listed descriptors.
// readlink writes no terminator, which is why the buffer is zeroed and one byte is kept free.
// Targets longer than 255 bytes are cut, entries whose link cannot be read are left out, and the
// result is empty if the directory cannot be opened.
std::string OpenDescriptors() {
    std::string list;
    DIR* dir = opendir("/proc/self/fd");
    if (dir == nullptr) return list;
    while (dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.') continue;
        char target[256] = {};
        const std::string path = std::string("/proc/self/fd/") + entry->d_name;
        if (readlink(path.c_str(), target, sizeof target - 1) < 0) continue;
        list += std::string(entry->d_name) + " -> " + target + "\n";
    }
    closedir(dir);
    return list;
}

// Checks before looking at the deadline, so a timeout of 0 still takes one sample. Resident memory
// is not compared, and the counts are polled every 10 ms.
bool WaitForCountsBack(const ResourceCounts& before, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const ResourceCounts now = ResourceCounts::Now();
        if (now.threads <= before.threads && now.descriptors <= before.descriptors) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}
