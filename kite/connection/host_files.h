// SPDX-License-Identifier: LGPL-2.1-or-later
// File operations for host configuration files such as /etc/resolv.conf,
// done so that the file is never missing and never half written.
//
// A file is replaced by writing a new one beside it, flushing it to disk and
// renaming it over the old one. Where that cannot work because the file is a
// mount point of its own (a single bound file, as containers set up
// /etc/resolv.conf) or the two names live on different file systems, the
// content is copied instead. Every failure raises KtResultFromErrno.
#pragma once

#include <sys/types.h>

#include <string>

// A new version of a file, written beside it and put in place by Commit.
// Dropped without Commit, the file stays as it was.
class KtFileReplacement {
  public:
    explicit KtFileReplacement(std::string path);
    ~KtFileReplacement();
    KtFileReplacement(const KtFileReplacement&) = delete;
    KtFileReplacement& operator=(const KtFileReplacement&) = delete;

    // Creates the new file with the given permission bits.
    void Create(mode_t mode);
    void Write(const std::string& text);
    // Flushes the new file to disk and puts it in place of the old one.
    void Commit();

  private:
    void Discard();

    std::string path_;
    std::string tempPath_;
    std::string written_;
    mode_t mode_ = 0644;
    int fd_ = -1;
};

// Removes what a KtFileReplacement of path left when its process was killed
// between creating the new file and renaming it: regular files named like
// path plus ".vyn0_new." and six letters or digits, owned by this process's
// effective user, in path's directory. Nothing else is touched; failures are ignored.
void KtRemoveStaleReplacements(const std::string& path);

// Whether path names a regular file (not a link) owned by this process's
// effective user: only such a file can be one this program made.
bool KtIsOwnRegularFile(const std::string& path);
// Whether something exists under the name (not followed if a link) that
// belongs to a user other than this process's effective user.
bool KtIsOtherUsersEntry(const std::string& path);
// Whether anything exists under the name (a dangling link counts).
bool KtPathExists(const std::string& path);

// The most a host configuration file may hold; a larger one is refused
// rather than read into memory.
constexpr size_t kKtHostFileLimit = 64 * 1024;

// The whole content of a file (links followed), and its permission bits. A
// file larger than kKtHostFileLimit raises KtResultFromErrno(EFBIG).
std::string KtReadWholeFile(const std::string& path, mode_t* mode = nullptr);

// Whether a regular file (not a link) is larger than kKtHostFileLimit.
bool KtIsOverLimit(const std::string& path);

// Writes content in place of the file at path (see KtFileReplacement).
void KtReplaceFile(const std::string& path, const std::string& content, mode_t mode);

// Moves from over to: a rename, or across file systems and onto a bound
// file a copy of the content (with from's permission bits) and the removal
// of from.
void KtMoveFileOver(const std::string& from, const std::string& to);
