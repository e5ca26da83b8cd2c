// SPDX-License-Identifier: GPL-2.0-or-later
#include "store/store_files.h"

#include <ftw.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {

// Callback for nftw that removes each entry. Because of FTW_DEPTH the walk reaches a folder's
// contents before the folder itself, so remove finds each folder already empty.
int RemoveOne(const char* path, const struct stat*, int, struct FTW*) {
    return remove(path);
}

}  // namespace

PrivateFolder::PrivateFolder() {
    // mkdtemp rewrites the X's in place and creates the folder, so the pattern must be a writable
    // array rather than a literal.
    char pattern[] = "/tmp/store-test-XXXXXX";
    if (mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp");
    path_ = pattern;
}

PrivateFolder::~PrivateFolder() {
    // FTW_PHYS keeps the walk from following symbolic links, so it removes the links themselves.
    // At most 16 descriptors stay open during the walk.
    nftw(path_.c_str(), RemoveOne, 16, FTW_DEPTH | FTW_PHYS);
}

std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void WriteWholeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}
