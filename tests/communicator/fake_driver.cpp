// SPDX-License-Identifier: GPL-2.0-or-later
#include "fake_driver.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace fs = std::filesystem;

// mkdtemp writes the unique name into pattern itself, which is why root_ is taken from pattern
// afterwards; on failure nothing has been created and the constructor throws.
FakeDriverRoot::FakeDriverRoot() {
    char pattern[] = "/tmp/kite-comm-XXXXXX";
    if (!mkdtemp(pattern)) throw std::runtime_error("mkdtemp failed");
    root_ = pattern;
    fs::create_directories(root_ + "/proc/vyn/devices");
    fs::create_directories(root_ + "/dev");
    // Any earlier KITE_ROOT is saved before being overwritten, so the destructor can put it back.
    if (const char* previous = getenv("KITE_ROOT")) {
        hadPreviousRoot_ = true;
        previousRoot_ = previous;
    }
    setenv("KITE_ROOT", root_.c_str(), 1);
}

// This reverses the constructor: KITE_ROOT is restored, or unset if there was none, and then the
// tree is removed.
FakeDriverRoot::~FakeDriverRoot() {
    if (hadPreviousRoot_) {
        setenv("KITE_ROOT", previousRoot_.c_str(), 1);
    } else {
        unsetenv("KITE_ROOT");
    }
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    fs::remove_all(root_, ignored);
}

void FakeDriverRoot::Publish(const std::string& entry, const std::string& content) {
    // Written aside and renamed, so a scan never sees a half-written word.
    const std::string path = root_ + "/proc/vyn/devices/" + entry;
    const std::string temporary = path + ".new";
    {
        std::ofstream out(temporary, std::ios::trunc);
        out << content;
    }
    fs::rename(temporary, path);
}

void FakeDriverRoot::Withdraw(const std::string& entry) {
    fs::remove(root_ + "/proc/vyn/devices/" + entry);
}

void FakeDriverRoot::CreateNode(int n) {
    // The temporary stream creates an empty file; only its existence matters, not its content.
    std::ofstream(root_ + "/dev/ttyHS" + std::to_string(n));
}

void FakeDriverRoot::RemoveNode(int n) {
    fs::remove(root_ + "/dev/ttyHS" + std::to_string(n));
}

void FakeDriverRoot::PlugStandardCard() {
    CreateNode(0);
    CreateNode(2);
    Publish("ttyHS0", "Application\n");
    Publish("ttyHS2", "Modem\n");
    Publish("vyn0", "Network\n");
}

void FakeDriverRoot::UnplugStandardCard() {
    Withdraw("ttyHS0");
    Withdraw("ttyHS2");
    Withdraw("vyn0");
    RemoveNode(0);
    RemoveNode(2);
}
