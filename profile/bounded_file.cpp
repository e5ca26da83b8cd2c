// SPDX-License-Identifier: GPL-2.0-or-later
#include "profile/bounded_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace {

BoundedRead OpenFailure(int error) {
    if (error == ENOENT || error == ENOTDIR) return BoundedRead::Missing;
    if (error == ELOOP) return BoundedRead::Link;
    // A FIFO opened by a second reader, or a device that refuses at once.
    if (error == ENXIO || error == ENODEV) return BoundedRead::NotRegular;
    return BoundedRead::Unreadable;
}

struct Descriptor {
    int fd;
    ~Descriptor() {
        if (fd >= 0) close(fd);
    }
};

}  // namespace

BoundedFile ReadBoundedFile(const std::string& path, const BoundedRules& rules) {
    BoundedFile file;
    // O_NONBLOCK: opening a FIFO for reading returns at once instead of
    // waiting for a writer; fstat then refuses it. Without O_NOFOLLOW a link
    // at the name would lead anywhere its owner likes.
    const Descriptor d{
        open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)};
    if (d.fd < 0) {
        file.result = OpenFailure(errno);
        return file;
    }
    struct stat info {};
    if (fstat(d.fd, &info) != 0) return file;
    if (!S_ISREG(info.st_mode)) {
        file.result = BoundedRead::NotRegular;
        return file;
    }
    if (rules.singleLink && info.st_nlink != 1) {
        file.result = BoundedRead::SharedLinks;
        return file;
    }
    if (static_cast<unsigned long long>(info.st_size) > rules.maxBytes) {
        file.result = BoundedRead::TooLarge;
        return file;
    }
    // The file may grow while it is read: the read stops one byte past the
    // bound, which tells.
    std::string content;
    content.reserve(static_cast<std::size_t>(info.st_size));
    char chunk[65536];
    while (content.size() <= rules.maxBytes) {
        const std::size_t want = std::min(sizeof chunk, rules.maxBytes + 1 - content.size());
        const ssize_t n = read(d.fd, chunk, want);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            return file;
        }
        content.append(chunk, static_cast<std::size_t>(n));
    }
    if (content.size() > rules.maxBytes) {
        file.result = BoundedRead::TooLarge;
        return file;
    }
    file.content = std::move(content);
    file.info = info;
    file.result = BoundedRead::Read;
    return file;
}

std::string BoundedReadWords(BoundedRead result, std::size_t maxBytes) {
    switch (result) {
        case BoundedRead::Read:
            return "";
        case BoundedRead::Missing:
            return "does not exist";
        case BoundedRead::Link:
            return "is a symbolic link";
        case BoundedRead::NotRegular:
            return "is not a regular file";
        case BoundedRead::TooLarge:
            return "is larger than " + std::to_string(maxBytes) + " bytes";
        case BoundedRead::SharedLinks:
            return "has more than one name (hard link)";
        case BoundedRead::Unreadable:
            break;
    }
    return "cannot be read";
}
