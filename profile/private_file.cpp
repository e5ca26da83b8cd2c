// SPDX-License-Identifier: GPL-2.0-or-later
#include "profile/private_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace {

std::string Folder(const std::string& path) {
    const std::string::size_type slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string Because(const std::string& what, int error) {
    return what + " (" + std::strerror(error) + ")";
}

// Creates the folder and the missing ones above it, each with mode 0700.
bool MakeFolders(const std::string& folder, std::string* problem) {
    struct stat info {};
    if (stat(folder.c_str(), &info) == 0) return true;
    if (folder != "/" && folder != ".") {
        if (!MakeFolders(Folder(folder), problem)) return false;
    }
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        *problem = Because("cannot create " + folder, errno);
        return false;
    }
    return true;
}

// The folder must be a folder of ours that no one else can enter; one we
// made earlier with a wider mode is narrowed.
bool NarrowFolder(const std::string& folder, std::string* problem) {
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        *problem = Because("cannot open the folder " + folder, errno);
        return false;
    }
    struct stat info {};
    bool ok = fstat(fd, &info) == 0;
    if (ok && info.st_uid != geteuid()) {
        *problem = "the folder " + folder + " belongs to another user";
        ok = false;
    } else if (ok && (info.st_mode & 07777) != 0700 && fchmod(fd, 0700) != 0) {
        *problem = Because("cannot make the folder " + folder + " private", errno);
        ok = false;
    }
    close(fd);
    return ok;
}

bool WriteAll(int fd, const std::string& content) {
    size_t done = 0;
    while (done < content.size()) {
        const ssize_t n = write(fd, content.data() + done, content.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

void SyncFolder(const std::string& folder) {
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);  // the rename survives a crash; a failure here loses nothing written
    close(fd);
}

}  // namespace

bool WritePrivateFile(const std::string& path, const std::string& content, std::string* problem) {
    std::string why;
    const std::string folder = Folder(path);
    if (!MakeFolders(folder, &why) || !NarrowFolder(folder, &why)) {
        if (problem) *problem = why;
        return false;
    }
    const std::string name = path.substr(path.rfind('/') + 1);
    std::string temporary = folder + "/." + name + ".XXXXXX";
    std::vector<char> buffer(temporary.begin(), temporary.end());
    buffer.push_back('\0');
    // mkstemp creates the file with mode 0600 and O_EXCL: a new file of
    // ours, never an old one or a link someone put there.
    const int fd = mkostemp(buffer.data(), O_CLOEXEC);
    if (fd < 0) {
        if (problem) *problem = Because("cannot write " + path, errno);
        return false;
    }
    temporary = buffer.data();
    const bool written = WriteAll(fd, content) && fsync(fd) == 0;
    const int writeError = errno;
    if (close(fd) != 0 || !written) {
        unlink(temporary.c_str());
        if (problem) *problem = Because("cannot write " + path, written ? errno : writeError);
        return false;
    }
    if (rename(temporary.c_str(), path.c_str()) != 0) {
        const int renameError = errno;
        unlink(temporary.c_str());
        if (problem) *problem = Because("cannot write " + path, renameError);
        return false;
    }
    SyncFolder(folder);
    return true;
}
