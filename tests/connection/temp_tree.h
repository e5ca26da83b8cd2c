// SPDX-License-Identifier: GPL-2.0-or-later
// A temporary directory for one test, removed with everything in it.
#pragma once

#include <dirent.h>
#include <ftw.h>
#include <stdlib.h>

#include <algorithm>
#include <string>
#include <vector>

// Owns one directory under /tmp made on construction and removed with its contents on destruction;
// copying is deleted so no two objects remove the same tree.
class TempTree {
  public:
    TempTree() {
        char pattern[] = "/tmp/kite-conn-XXXXXX";
        const char* made = mkdtemp(pattern);
        // When mkdtemp fails the root is empty, and Remove then does nothing.
        root_ = made != nullptr ? made : "";
    }
    ~TempTree() { Remove(root_); }
    TempTree(const TempTree&) = delete;
    TempTree& operator=(const TempTree&) = delete;

    const std::string& Root() const { return root_; }
    std::string Path(const std::string& relative) const { return root_ + "/" + relative; }

    // The names in the top directory, sorted.
    std::vector<std::string> Entries() const {
        std::vector<std::string> names;
        // Lists only the top level; "." and ".." are skipped, and a directory that cannot be
        // opened yields an empty list.
        if (DIR* dir = opendir(root_.c_str())) {
            while (dirent* entry = readdir(dir)) {
                const std::string name = entry->d_name;
                if (name != "." && name != "..") names.push_back(name);
            }
            closedir(dir);
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    static void Remove(const std::string& path) {
        if (path.empty()) return;
        // FTW_DEPTH visits contents before their directory so remove() finds it empty; FTW_PHYS
        // keeps symbolic links from being followed out of the tree. Up to 16 descriptors stay open
        // during the walk.
        nftw(
            path.c_str(),
            [](const char* name, const struct stat*, int, struct FTW*) { return ::remove(name); },
            16, FTW_DEPTH | FTW_PHYS);
    }

  private:
    std::string root_;
};
