// SPDX-License-Identifier: GPL-2.0-or-later
#include "support/test_seam.h"

#include <mutex>
#include <vector>

namespace {

// The library's threads read both while a test changes them.
std::mutex gMutex;
KtLibraryTimings gTimings;
std::vector<std::function<void(PwCardInfo&)>> gCardChanges;

}  // namespace

// The strong definitions the linker takes instead of the library's weak ones.
KtLibraryTimings LibraryTimings() {
    std::lock_guard<std::mutex> lock(gMutex);
    return gTimings;
}

void AdjustCardRecord(PwCardInfo& record) {
    std::lock_guard<std::mutex> lock(gMutex);
    for (const auto& change : gCardChanges) change(record);
}

void ChangeTestTimings(const std::function<void(KtLibraryTimings&)>& change) {
    std::lock_guard<std::mutex> lock(gMutex);
    change(gTimings);
}

KtLibraryTimings CurrentTestTimings() {
    return LibraryTimings();
}

void ChangeTestCard(const std::function<void(PwCardInfo&)>& change) {
    std::lock_guard<std::mutex> lock(gMutex);
    gCardChanges.push_back(change);
}

void ResetTestSeam() {
    std::lock_guard<std::mutex> lock(gMutex);
    gTimings = KtLibraryTimings();
    gCardChanges.clear();
}
