// SPDX-License-Identifier: GPL-2.0-or-later
// What a fault may leave behind: threads, descriptors and resident memory of
// this process, counted before a scenario and compared after it.
#pragma once

#include <string>

struct ResourceCounts {
    int threads = 0;
    int descriptors = 0;
    long rssKb = 0;

    static ResourceCounts Now();
    std::string Describe() const;
};

// Waits (up to timeoutMs) until threads and descriptors are back to what
// before counted; the library's threads end on their own after a fault.
bool WaitForCountsBack(const ResourceCounts& before, int timeoutMs);

// The open descriptors and what they lead to, one a line, for messages.
std::string OpenDescriptors();
