// SPDX-License-Identifier: GPL-2.0-or-later
// Reading a file that another user may have put in our way (a database under
// a root the user can choose, the settings file, the standby script): the
// name must be a regular file of its own, the read never waits and never
// grows beyond a bound. A link at the name is refused, not followed; a FIFO,
// a device or a folder is refused without waiting for a writer; a file above
// the bound is refused before its bytes are read. One reader for every such
// file, so all of them follow the same rule.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <string>

enum class BoundedRead {
    Read,
    Missing,      // nothing at the name
    Link,         // a symbolic link at the name
    NotRegular,   // a FIFO, socket, device or folder
    TooLarge,     // more than the bound
    SharedLinks,  // a hard link to the file stands under another name
    Unreadable,   // no right to read it, or an error while reading
};

struct BoundedFile {
    BoundedRead result = BoundedRead::Unreadable;
    std::string content;    // the whole file when Read
    struct stat info = {};  // the open file's owner, mode and size when Read
};

struct BoundedRules {
    std::size_t maxBytes;
    // Refuse a file that has more than one name: a hard link made elsewhere
    // by someone who can write there would otherwise share our rewrite.
    bool singleLink = false;
};

BoundedFile ReadBoundedFile(const std::string& path, const BoundedRules& rules);

// "is a symbolic link", "is larger than 65536 bytes", ...: what follows the
// file's name in a problem line; "" for Read.
std::string BoundedReadWords(BoundedRead result, std::size_t maxBytes);
