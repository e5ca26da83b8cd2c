// SPDX-License-Identifier: LGPL-2.1-or-later
#include "kite/frame/card_hold.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

// LOCK_NB makes the lock attempt return at once. Only EINTR is retried, and EWOULDBLOCK means
// another open of the node holds the lock.
KtResult KtHoldNode(int fd) {
    while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        return errno == EWOULDBLOCK ? KtErrorCardInUse : KtResultFromErrno(errno);
    }
    return KtSuccess;
}

KtNodeHold::~KtNodeHold() {
    if (fd_ >= 0) close(fd_);
}

KtResult KtNodeHold::Take(const std::string& path) {
    // Once a hold exists, Take returns success without opening anything, even for a different
    // path.
    if (fd_ >= 0) return KtSuccess;
    const int fd = open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    // A port another program opened exclusively refuses every other open.
    if (fd < 0) return errno == EBUSY ? KtErrorCardInUse : KtResultFromErrno(errno);
    const KtResult held = KtHoldNode(fd);
    // The descriptor is closed on failure, so fd_ stays -1 and nothing is held.
    if (held < 0) {
        close(fd);
        return held;
    }
    fd_ = fd;
    return KtSuccess;
}
