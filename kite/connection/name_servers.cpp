// SPDX-License-Identifier: LGPL-2.1-or-later
#include "kite/connection/name_servers.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "kite/connection/host_files.h"
#include "kite/connection/host_program.h"
#include "kite/connection/name_service_choice.h"
#include "kite/connection/packet_data_answers.h"
#include "kite/frame/log.h"
#include "kite/frame/platform_root.h"
#include "kite/frame/result.h"

namespace GSM {

namespace {

constexpr mode_t kResolvConfMode = 0644;

// The errno inside a result code made by KtResultFromErrno, for the log
// lines that report a failed step with a number.
int ErrnoOf(KtResult code) {
    const std::uint32_t bits = static_cast<std::uint32_t>(code);
    return (bits & 0xFFFF0000u) == 0x80070000u ? static_cast<int>(bits & 0xFFFFu) : -1;
}

std::string NameServerLine(const KtString& address) {
    return std::string("nameserver\t") + address.CStr() + "\n";
}

// Runs one step of writing a file; a failure is logged with the step's
// message and raised on unchanged.
template <typename Step>
void FileStep(const char* message, Step&& step) {
    try {
        step();
    } catch (KtResult) {
        KtLog(KtLogError, "%s", message);
        throw;
    }
}

// Keeps the file that is in place now as the backup, unless an earlier
// backup of this program's is still there: that one holds the file from
// before the first replacement.
void BackUpResolvConf(const std::string& live, const std::string& backup, mode_t* mode) {
    const std::string original = KtReadWholeFile(live, mode);
    if (KtIsOwnRegularFile(backup)) return;
    KtReplaceFile(backup, original, *mode);
}

// A symbolic link at resolv.conf belongs to whoever made it: a backup is
// never put over it.
bool LeaveLinkAlone() {
    if (!ResolvConfIsLink() || !KtIsOwnRegularFile(KtRootedPath(SystemPath::ResolvConfBackup)))
        return false;
    KtLog(KtLogWarning, "Kt: Leaving %s alone: it is a symbolic link now",
          KtSystemPathText(SystemPath::ResolvConf));
    return true;
}

// Whatever another user left at the backup's name (the backup of that
// user's crashed run) holds that user's original: it is never replaced, so
// the name servers are not changed. What this user left there that is no
// backup of this program's (a link, a pipe) is replaced by name below and
// never followed.
void RefuseForeignBackup(const std::string& backup) {
    if (!KtIsOtherUsersEntry(backup)) return;
    KtLog(KtLogError,
          "Kt: NdisConnection::RegisterDns(): %s belongs to another user; leaving it and "
          "resolv.conf alone",
          KtSystemPathText(SystemPath::ResolvConfBackup));
    KtThrow(KtErrorSystemCommandFailed);
}

// Whether the backup may be put back: only one this program made, and no
// larger than a name-server file can sensibly be.
bool MayInstallBackup(const std::string& backup) {
    if (!KtIsOwnRegularFile(backup)) {
        if (KtPathExists(backup)) {
            KtLog(KtLogWarning, "Kt: Leaving %s alone: it was not made by this program",
                  KtSystemPathText(SystemPath::ResolvConfBackup));
        }
        return false;
    }
    if (KtIsOverLimit(backup)) {
        KtLog(KtLogError, "Kt: Leaving %s alone: it is larger than %zu KiB",
              KtSystemPathText(SystemPath::ResolvConfBackup), kKtHostFileLimit / 1024);
        return false;
    }
    return true;
}

// A backup of this program's that could not be put back (too large) would
// leave the host with the network's name servers for good: the name
// servers are then left as they are.
void RefuseBackupThatCannotReturn(const std::string& backup) {
    if (!KtIsOwnRegularFile(backup) || MayInstallBackup(backup)) return;
    KtLog(KtLogError,
          "Kt: NdisConnection::RegisterDns(): %s could not be put back; leaving resolv.conf "
          "alone",
          KtSystemPathText(SystemPath::ResolvConfBackup));
    KtThrow(KtErrorSystemCommandFailed);
}

// The mark that this program's record of vyn0 may be with resolvconf. In
// /run, so that it goes with resolvconf's records at a restart.
constexpr char kResolvconfMark[] = "/run/wayfarerlink-vyn0.resolvconf";

void SetResolvconfMark() {
    mkdir(KtRooted("/run").c_str(), 0755);  // there already, unless under a test root
    const std::string mark = KtRooted(kResolvconfMark);
    const int fd = open(mark.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        KtLog(KtLogWarning, "Kt: Could not mark vyn0's record with resolvconf in %s (%d)",
              kResolvconfMark, errno);
        return;
    }
    close(fd);
}

void ClearResolvconfMark() {
    unlink(KtRooted(kResolvconfMark).c_str());
}

}  // namespace

bool HasResolvconf() {
    struct stat info {};
    return stat(KtRootedPath(SystemPath::Resolvconf).c_str(), &info) == 0;
}

void RegisterDns(const WanData& data) {
    KtLog(KtLogInfo, "Kt: Updating name servers by directly replacing resolv.conf file");
    const std::string live = KtRootedPath(SystemPath::ResolvConf);
    const std::string backup = KtRootedPath(SystemPath::ResolvConfBackup);
    mode_t mode = kResolvConfMode;
    RefuseForeignBackup(backup);
    RefuseBackupThatCannotReturn(backup);
    try {
        BackUpResolvConf(live, backup, &mode);
    } catch (KtResult code) {
        if (code == KtResultFromErrno(EFBIG)) {
            KtLog(KtLogError, "Kt: NdisConnection::RegisterDns(): %s is larger than %zu KiB",
                  KtSystemPathText(SystemPath::ResolvConf), kKtHostFileLimit / 1024);
        }
        KtLog(KtLogError, "Kt: NdisConnection::RegisterDns(): 'mv' failed with %d", ErrnoOf(code));
        KtThrow(KtErrorSystemCommandFailed);
    }
    // The new file is written beside the old one and renamed over it, so
    // the host is never without a resolv.conf.
    KtFileReplacement file(live);
    FileStep("Kt: NdisConnection::RegisterDns(): Could not create new resolv.conf",
             [&] { file.Create(mode); });
    FileStep("Kt: NdisConnection::RegisterDns(): Could not store DNS1",
             [&] { file.Write(NameServerLine(data.dns1)); });
    FileStep("Kt: NdisConnection::RegisterDns(): Could not store DNS2",
             [&] { file.Write(NameServerLine(data.dns2)); });
    FileStep("Kt: NdisConnection::RegisterDns(): Could not create new resolv.conf",
             [&] { file.Commit(); });
}

void RestoreDns() {
    if (LeaveLinkAlone()) return;
    const std::string backup = KtRootedPath(SystemPath::ResolvConfBackup);
    if (!MayInstallBackup(backup)) return;
    KtLog(KtLogInfo, "Kt: Restoring name servers");
    try {
        KtMoveFileOver(backup, KtRootedPath(SystemPath::ResolvConf));
    } catch (KtResult code) {
        KtLog(KtLogError, "Kt: NdisConnection::DeregisterConnection(): 'mv' failed with %d",
              ErrnoOf(code));
        KtThrow(KtErrorSystemCommandFailed);
    }
}

void RestoreDnsLeftBehind() {
    KtRemoveStaleReplacements(KtRootedPath(SystemPath::ResolvConfBackup));
    KtRemoveStaleReplacements(KtRootedPath(SystemPath::ResolvConf));
    if (LeaveLinkAlone()) return;
    const std::string backup = KtRootedPath(SystemPath::ResolvConfBackup);
    if (!KtPathExists(backup) || !MayInstallBackup(backup)) return;
    KtLog(KtLogInfo, "Kt: Restoring name servers left behind by an earlier run");
    try {
        KtMoveFileOver(backup, KtRootedPath(SystemPath::ResolvConf));
    } catch (KtResult code) {
        KtLog(KtLogError, "Kt: Could not restore name servers left behind by an earlier run (0x%x)",
              static_cast<unsigned>(code));
    }
}

void RegisterDnsViaResolvconf(const WanData& data) {
    KtLog(KtLogInfo, "Kt: Updating name servers using resolvconf");
    SetResolvconfMark();
    const std::string path = KtRootedPath(SystemPath::InterfaceResolvConf);
    const int fd =
        open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, kResolvConfMode);
    if (fd < 0) {
        const int error = errno;
        KtLog(KtLogError,
              "Kt: NdisConnection::RegisterDnsViaResolvconf(): Could not create temporary "
              "resolv_vyn0.conf");
        KtThrow(KtResultFromErrno(error));
    }
    const struct {
        const char* message;
        const KtString& address;
    } lines[] = {
        {"Kt: NdisConnection::RegisterDnsViaResolvconf(): Could not store DNS1", data.dns1},
        {"Kt: NdisConnection::RegisterDnsViaResolvconf(): Could not store DNS2", data.dns2},
    };
    for (const auto& line : lines) {
        const std::string text = NameServerLine(line.address);
        if (write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
            const int error = errno != 0 ? errno : EIO;
            KtLog(KtLogError, "%s", line.message);
            close(fd);
            KtThrow(KtResultFromErrno(error));
        }
    }
    close(fd);
    // The record goes in through resolvconf's standard input, as a pipe from
    // the file would hand it.
    KtRunHostStep({KtRootedPath(SystemPath::Resolvconf), "-a", kKtInterfaceName},
                  "Kt: NdisConnection::RegisterDnsViaResolvconf(): 'resolvconf -a'", path.c_str());
    if (unlink(path.c_str()) != 0) {
        KtLog(KtLogWarning,
              "Kt: NdisConnection::RegisterDnsViaResolvconf(): Could not remove temporary "
              "%s file (%d)",
              KtSystemPathText(SystemPath::InterfaceResolvConf), errno);
    }
}

void DeregisterDnsViaResolvconf() {
    KtLog(KtLogInfo, "Kt: Withdrawing name servers from resolvconf");
    KtRunHostStep({KtRootedPath(SystemPath::Resolvconf), "-d", kKtInterfaceName},
                  "Kt: NdisConnection::DeregisterConnection(): 'resolvconf -d'");
    ClearResolvconfMark();
}

void WithdrawDnsLeftBehind() {
    if (!KtIsOwnRegularFile(KtRooted(kResolvconfMark))) return;
    if (!HasResolvconf()) {
        ClearResolvconfMark();  // resolvconf went, and its records with it
        return;
    }
    KtLog(KtLogInfo, "Kt: Withdrawing name servers an earlier run left with resolvconf");
    try {
        DeregisterDnsViaResolvconf();
    } catch (KtResult code) {
        KtLog(KtLogError,
              "Kt: Could not withdraw name servers an earlier run left with resolvconf (0x%x)",
              static_cast<unsigned>(code));
    }
}

}  // namespace GSM
