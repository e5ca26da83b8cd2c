// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/standby_script.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "app/app_log.h"
#include "kite/frame/platform_root.h"
#include "profile/bounded_file.h"

const char kStandbyFirstLine[] = "#!/bin/sh\n";
// No sudo: the ACPI script already runs as root, and a missing or
// password-asking sudo would silently stop the signal. The loop sends
// nothing when no copy runs and hands kill only the numeric ids ps prints.
const char kStandbyNotificationLine[] =
    "for p in $(ps -o pid= -C WayfarerlinkConnect); do kill -s PWR \"$p\"; done\n";
// What earlier versions inserted; a script that has it is patched already
// (patching again would signal twice and put a patched script in the backup).
const char kStandbyEarlierNotificationLine[] =
    "sudo kill -SIGPWR `ps -o pid -C WayfarerlinkConnect --no-headers`\n";

namespace {

constexpr std::size_t kFirstLineLength = sizeof kStandbyFirstLine - 1;
constexpr std::size_t kNotificationLength = sizeof kStandbyNotificationLine - 1;
constexpr std::size_t kEarlierNotificationLength = sizeof kStandbyEarlierNotificationLine - 1;
constexpr mode_t kPermissionBits = 07777;

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

bool WriteFully(std::FILE* file, const char* data, std::size_t size) {
    return std::fwrite(data, 1, size, file) == size;
}

// Whether the got bytes after the first line start with the line.
bool HasLineAfterFirst(const char* head, std::size_t got, const char* line, std::size_t length) {
    return got >= kFirstLineLength + length &&
           std::memcmp(head + kFirstLineLength, line, length) == 0;
}

// The patched copy is written with owner-only rights and gets the script's
// own mode only once it is complete: root runs it. It is always a new file
// in the script's directory: whatever stands at its name (a leftover of an
// interrupted run, or a link planted to make root write elsewhere) is
// removed first, by name and never through a link, and the file is created
// exclusively without following links.
File CreatePatchedCopy(const std::string& path) {
    const std::string::size_type slash = path.rfind('/');
    const std::string directory = slash == 0 ? "/" : path.substr(0, slash);
    const std::string name = path.substr(slash + 1);
    const int dirFd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) return nullptr;
    unlinkat(dirFd, name.c_str(), 0);  // a missing one is fine; a refusal shows below
    const int fd =
        openat(dirFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    const int openError = errno;
    close(dirFd);
    errno = openError;
    if (fd < 0) return nullptr;
    std::FILE* file = fdopen(fd, "wb");
    if (!file) close(fd);
    return File(file);
}

}  // namespace

StandbyPatch PatchStandbyScript() {
    const std::string scriptPath = KtRootedPath(SystemPath::StandbyScript);
    const std::string patchedPath = KtRootedPath(SystemPath::StandbyScriptPatched);
    const std::string backupPath = KtRootedPath(SystemPath::StandbyScriptBackup);

    // Root runs the script: it is read only when it is a regular file with
    // this one name, of a script's size, never through a link and never
    // waiting on a FIFO.
    const BoundedFile script =
        ReadBoundedFile(scriptPath, BoundedRules{kStandbyScriptMaxBytes, true});
    if (script.result != BoundedRead::Read) {
        AppLogLine(
            "Could not open the standby script, probably incompatible system or insufficient "
            "rights.");
        return script.result == BoundedRead::Missing || script.result == BoundedRead::Unreadable
                   ? StandbyPatch::NoScript
                   : StandbyPatch::Refused;
    }
    const char* head = script.content.data();
    const std::size_t got = script.content.size();
    if (got < kFirstLineLength) {
        AppLogPrintf("Standby script is either too short or cannot read it (%d)\n", 0);
        return StandbyPatch::TooShort;
    }
    if (std::memcmp(head, kStandbyFirstLine, kFirstLineLength) != 0) {
        AppLogLine("First line of the standby script does not match, skipping its patching");
        return StandbyPatch::ForeignFirstLine;
    }
    // A script shorter than both lines cannot hold the notification.
    if (HasLineAfterFirst(head, got, kStandbyNotificationLine, kNotificationLength) ||
        HasLineAfterFirst(head, got, kStandbyEarlierNotificationLine, kEarlierNotificationLength)) {
        AppLogLine("Standby script looks properly patched.");
        return StandbyPatch::AlreadyPatched;
    }

    AppLogLine("Patching standby script...");
    File patched = CreatePatchedCopy(patchedPath);
    if (!patched) {
        AppLogPrintf("Could not create/open temp patch file, insufficient rights (%d)\n", errno);
        return StandbyPatch::CannotCreateTemp;
    }
    if (!WriteFully(patched.get(), kStandbyFirstLine, kFirstLineLength) ||
        !WriteFully(patched.get(), kStandbyNotificationLine, kNotificationLength)) {
        AppLogLine("Could not write the first two lines to the temp patch file!");
        return StandbyPatch::CannotWriteHead;
    }
    if (!WriteFully(patched.get(), head + kFirstLineLength, got - kFirstLineLength)) {
        AppLogPrintf("Could not copy standby script contents to the temp patch file (%d)\n", errno);
        return StandbyPatch::CannotCopy;
    }
    // Buffered bytes reach the disk only here; a copy that cannot be
    // completed must not replace the script.
    if (std::fflush(patched.get()) != 0) {
        AppLogPrintf("Could not copy standby script contents to the temp patch file (%d)\n", errno);
        return StandbyPatch::CannotCopy;
    }
    // On the open file, never by name: the name could be swapped meanwhile.
    // The script keeps its owner (whoever may write the folder, root's
    // script stays root's: a copy that cannot be given to its owner is not
    // installed) and then its mode (a change of owner clears set-id bits).
    const int patchedFd = fileno(patched.get());
    if (fchown(patchedFd, script.info.st_uid, script.info.st_gid) != 0 ||
        fchmod(patchedFd, script.info.st_mode & kPermissionBits) != 0 || fsync(patchedFd) != 0) {
        AppLogPrintf("Could not set permissions of the patched standby script (%d)\n", errno);
        return StandbyPatch::CannotSetMode;
    }
    if (std::fclose(patched.release()) != 0) {
        AppLogPrintf("Could not copy standby script contents to the temp patch file (%d)\n", errno);
        return StandbyPatch::CannotCopy;
    }

    unlink(backupPath.c_str());  // whether there was one does not matter
    if (rename(scriptPath.c_str(), backupPath.c_str()) != 0) {
        AppLogPrintf("Could not rename standby script (%d)\n", errno);
        return StandbyPatch::CannotRenameScript;
    }
    if (rename(patchedPath.c_str(), scriptPath.c_str()) != 0) {
        AppLogPrintf("Could not rename patched standby script (%d)\n", errno);
        return StandbyPatch::CannotRenamePatched;
    }
    AppLogLine("Patching the standby script was successful!");
    return StandbyPatch::Patched;
}
