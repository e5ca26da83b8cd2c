// SPDX-License-Identifier: LGPL-2.1-or-later
#include "kite/connection/host_files.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "kite/frame/result.h"

namespace {

// A new version's name: the file's, this infix, and mkostemp's six
// characters. A name of this program's own, so that what another program
// left beside the same file is never taken for this program's.
constexpr char kReplacementInfix[] = ".vyn0_new.";
constexpr size_t kInfixLength = sizeof kReplacementInfix - 1;
constexpr size_t kTempSuffixLength = 6;

// Whether name is base, the infix and six letters or digits.
bool IsReplacementName(const std::string& name, const std::string& base) {
    if (name.size() != base.size() + kInfixLength + kTempSuffixLength) return false;
    if (name.compare(0, base.size(), base) != 0 ||
        name.compare(base.size(), kInfixLength, kReplacementInfix) != 0)
        return false;
    for (size_t i = base.size() + kInfixLength; i < name.size(); ++i) {
        const char c = name[i];
        const bool alnum =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!alnum) return false;
    }
    return true;
}

constexpr mode_t kPermissionBits = 07777;

void WriteAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t count = write(fd, text.data() + done, text.size() - done);
        if (count < 0) {
            if (errno == EINTR) continue;
            KtThrowErrno();
        }
        done += static_cast<size_t>(count);
    }
}

// The name cannot be replaced by a rename: a bound file is its own mount
// point (EBUSY), and a rename never crosses file systems (EXDEV).
bool NeedsCopy(int error) {
    return error == EBUSY || error == EXDEV;
}

// Last resort for a file that is a mount point of its own: its content is
// rewritten in place, then flushed.
void OverwriteInPlace(const std::string& path, const std::string& content) {
    const int fd = open(path.c_str(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) KtThrowErrno();
    try {
        WriteAll(fd, content);
        if (fsync(fd) != 0) KtThrowErrno();
    } catch (KtResult) {
        close(fd);
        throw;
    }
    if (close(fd) != 0) KtThrowErrno();
}

// A rename is on disk only once its directory is; a failure here loses no
// data that is not lost anyway in a crash, so it is not reported.
void SyncDirectoryOf(const std::string& path) {
    const std::string::size_type slash = path.rfind('/');
    const std::string directory = slash == std::string::npos ? "."
                                  : slash == 0               ? "/"
                                                             : path.substr(0, slash);
    const int fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

}  // namespace

KtFileReplacement::KtFileReplacement(std::string path) : path_(std::move(path)) {}

KtFileReplacement::~KtFileReplacement() {
    Discard();
}

void KtFileReplacement::Discard() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    if (!tempPath_.empty()) unlink(tempPath_.c_str());
    tempPath_.clear();
}

void KtFileReplacement::Create(mode_t mode) {
    Discard();
    std::string name = path_ + kReplacementInfix + "XXXXXX";
    const int fd = mkostemp(&name[0], O_CLOEXEC);
    if (fd < 0) KtThrowErrno();
    fd_ = fd;
    tempPath_ = name;
    mode_ = mode & kPermissionBits;
    written_.clear();
    if (fchmod(fd_, mode_) != 0) {
        const int error = errno;
        Discard();
        KtThrow(KtResultFromErrno(error));
    }
}

void KtFileReplacement::Write(const std::string& text) {
    if (fd_ < 0) KtThrow(KtResultFromErrno(EBADF));
    WriteAll(fd_, text);
    written_ += text;
}

void KtFileReplacement::Commit() {
    if (fd_ < 0) KtThrow(KtResultFromErrno(EBADF));
    if (fsync(fd_) != 0 || close(fd_) != 0) {
        const int error = errno;
        fd_ = -1;
        Discard();
        KtThrow(KtResultFromErrno(error));
    }
    fd_ = -1;
    if (rename(tempPath_.c_str(), path_.c_str()) == 0) {
        tempPath_.clear();
        SyncDirectoryOf(path_);
        return;
    }
    const int error = errno;
    Discard();
    if (!NeedsCopy(error)) KtThrow(KtResultFromErrno(error));
    OverwriteInPlace(path_, written_);
}

bool KtIsOwnRegularFile(const std::string& path) {
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0) return false;
    return S_ISREG(info.st_mode) && info.st_uid == geteuid() && access(path.c_str(), R_OK) == 0;
}

void KtRemoveStaleReplacements(const std::string& path) {
    const std::string::size_type slash = path.rfind('/');
    const std::string directory = slash == std::string::npos ? "."
                                  : slash == 0               ? "/"
                                                             : path.substr(0, slash);
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    DIR* dir = opendir(directory.c_str());
    if (dir == nullptr) return;
    const int dirFd = dirfd(dir);
    while (const dirent* entry = readdir(dir)) {
        if (!IsReplacementName(entry->d_name, base)) continue;
        struct stat info {};
        // Looked at and removed by name inside the opened directory, never
        // through a link.
        if (fstatat(dirFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (!S_ISREG(info.st_mode) || info.st_uid != geteuid()) continue;
        unlinkat(dirFd, entry->d_name, 0);
    }
    closedir(dir);
}

bool KtIsOverLimit(const std::string& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           static_cast<unsigned long long>(info.st_size) > kKtHostFileLimit;
}

bool KtIsOtherUsersEntry(const std::string& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0 && info.st_uid != geteuid();
}

bool KtPathExists(const std::string& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0;
}

std::string KtReadWholeFile(const std::string& path, mode_t* mode) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) KtThrowErrno();
    std::string content;
    try {
        struct stat info {};
        if (fstat(fd, &info) != 0) KtThrowErrno();
        if (mode != nullptr) *mode = info.st_mode & kPermissionBits;
        char buffer[4096];
        for (;;) {
            const ssize_t count = read(fd, buffer, sizeof buffer);
            if (count == 0) break;
            if (count < 0) {
                if (errno == EINTR) continue;
                KtThrowErrno();
            }
            content.append(buffer, static_cast<size_t>(count));
            if (content.size() > kKtHostFileLimit) KtThrow(KtResultFromErrno(EFBIG));
        }
    } catch (KtResult) {
        close(fd);
        throw;
    }
    close(fd);
    return content;
}

void KtReplaceFile(const std::string& path, const std::string& content, mode_t mode) {
    KtFileReplacement file(path);
    file.Create(mode);
    file.Write(content);
    file.Commit();
}

void KtMoveFileOver(const std::string& from, const std::string& to) {
    if (rename(from.c_str(), to.c_str()) == 0) {
        SyncDirectoryOf(to);
        return;
    }
    if (!NeedsCopy(errno)) KtThrowErrno();
    mode_t mode = 0644;
    const std::string content = KtReadWholeFile(from, &mode);
    KtReplaceFile(to, content, mode);
    if (unlink(from.c_str()) != 0) KtThrowErrno();
}
