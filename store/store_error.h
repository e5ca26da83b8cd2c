// SPDX-License-Identifier: GPL-2.0-or-later
// A failure of the user's database, carrying the sentence the user reads.
#pragma once

#include <stdexcept>
#include <string>

enum class StoreProblem {
    Unusable,  // cannot be opened or created (permissions, missing folder)
    NotOurs,   // the file is not an SQLite database
    Damaged,   // SQLite reports the file corrupt
    Newer,     // written by a newer version of the program
    DiskFull,  // the disk holding it has no room
    Busy,      // another writer held it past the busy time-out
    Other,
};

class StoreError : public std::runtime_error {
  public:
    StoreError(StoreProblem problem, const std::string& sentence)
        : std::runtime_error(sentence), problem_(problem) {}
    StoreProblem Problem() const { return problem_; }

  private:
    StoreProblem problem_;
};
