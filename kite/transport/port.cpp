// SPDX-License-Identifier: LGPL-2.1-or-later
#include "kite/transport/port.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "kite/frame/card_hold.h"
#include "kite/frame/clock.h"
#include "kite/frame/log.h"
#include "kite/frame/node_users.h"
#include "kite/frame/platform_root.h"
#include "kite/frame/result.h"
#include "kite/transport/traffic_log.h"

namespace GSM {

namespace {

constexpr int kReadSize = 2048;
constexpr int kReadyTimeoutMs = 5000;
constexpr unsigned kSettleMs = 100;
constexpr unsigned kReadRetryMs = 100;

unsigned IdOf(pthread_t id) {
    return static_cast<unsigned>(id);
}

// SIGUSR1 only has to interrupt the receiver's blocked read.
void IgnoreStopSignal(int) {}

// Raw 8-bit line at 115200 baud with hardware flow control; a read returns
// as soon as one byte is there.
termios SerialSettings() {
    termios settings{};
    settings.c_iflag = IGNPAR;
    settings.c_oflag = 0;
    settings.c_cflag = CS8 | CREAD | CLOCAL | CRTSCTS;
    settings.c_lflag = 0;
    settings.c_cc[VMIN] = 1;
    settings.c_cc[VTIME] = 0;
    cfsetispeed(&settings, B115200);
    cfsetospeed(&settings, B115200);
    return settings;
}

// The node as the system knows it, for the sentence: the path without the
// root prefix that tests and the demo put in front of it.
std::string NodeName(const std::string& path) {
    const std::string prefix = KtRootPrefix();
    if (!prefix.empty() && path.compare(0, prefix.size(), prefix) == 0) {
        return path.substr(prefix.size());
    }
    return path;
}

// Looks for other programs with the port open. When nobody is found and
// unseen is KtSuccess, the port is free and this returns. Otherwise the
// first one found is named in the log and for KtGetPortHolder, and the open
// is refused: with KtErrorCardInUse for another user of this library (it
// has the card's hold), else with KtErrorPortHeld. unseen is the refusal
// when the port is known to be held but nobody can be seen (another user's
// process, unreadable without privilege).
void RefuseIfHeld(const char* path, KtResult unseen) {
    const std::vector<KtNodeUser> users = KtFindNodeUsers(path);
    if (users.empty() && unseen == KtSuccess) return;
    const KtNodeUser* user = users.empty() ? nullptr : &users.front();
    const std::string sentence = KtNodeUserSentence(user, NodeName(path));
    KtSetPortHolderSentence(sentence);
    const bool ownLibrary = unseen == KtErrorCardInUse || (user != nullptr && user->holdsCard);
    KtLog(KtLogError, "Kt: Port::Open: %s: %s",
          ownLibrary ? "Another program has the card" : "The port is held", sentence.c_str());
    KtThrow(ownLibrary ? KtErrorCardInUse : KtErrorPortHeld);
}

}  // namespace

Port::~Port() {
    if (IsOpen() || IsRunning()) Close();
}

int Port::StopRequested() const {
    ScopedLock lock(portMutex_);
    return stopRequested_;
}

void Port::Open(const char* path, int configure) {
    // Opening over an open port would leak its descriptor and receiver.
    if (IsOpen()) Close();
    path_.Assign(path);
    configure_ = configure;
    settingsSaved_ = 0;
    {
        ScopedLock lock(portMutex_);
        stopRequested_ = 0;
    }
    goingDown_.store(0);

    int rc = receiverReady_.Create(0, 0);
    if (rc != 0) {
        KtLog(KtLogError, "Kt: Port::Open: Creating event failed, rc=0x%x", rc);
        KtThrow(KtResultFromErrno(rc));
    }
    // The port is never shared: two programs on it read each other's
    // answers. A privileged open passes another's exclusive mode, so look
    // first rather than open and talk.
    try {
        RefuseIfHeld(path, KtSuccess);
    } catch (KtResult) {
        receiverReady_.Destroy();
        throw;
    }
    // Close-on-exec: the network programs the library starts must not
    // inherit the modem port.
    const int fd = ::open(path, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd == -1) {
        const int error = errno;
        receiverReady_.Destroy();
        // A port another program opened exclusively refuses every other open.
        if (error == EBUSY) RefuseIfHeld(path, KtErrorPortHeld);
        KtLog(KtLogError, "Kt: Port::Open: open() failed, rc=0x%x", error);
        KtThrow(KtResultFromErrno(error));
    }
    // The card is this process's until the port is closed: the hold on the
    // node keeps other programs using this library off it, and the
    // exclusive mode refuses any other open of the terminal.
    const KtResult held = KtHoldNode(fd);
    if (held < 0) {
        ::close(fd);
        receiverReady_.Destroy();
        if (held == KtErrorCardInUse) RefuseIfHeld(path, KtErrorCardInUse);
        KtLog(KtLogError, "Kt: Port::Open: flock() failed, rc=0x%x", static_cast<unsigned>(held));
        KtThrow(held);
    }
    // A program that opened the port meanwhile still has it. (An open that
    // passed another's exclusive mode is privileged and sees everyone: an
    // exclusive mode nobody holds any more is no reason to refuse.)
    try {
        RefuseIfHeld(path, KtSuccess);
    } catch (KtResult) {
        ::close(fd);
        receiverReady_.Destroy();
        throw;
    }
    KtSetPortHolderSentence("");
    exclusive_ = ioctl(fd, TIOCEXCL) == 0 ? 1 : 0;
    fd_.store(fd);

    if (configure_) {
        if (tcgetattr(fd, &savedSettings_) != 0) {
            const int error = errno;
            KtLog(KtLogError, "Kt: Port::Open: tcgetattr() failed, rc=0x%x", error);
            CloseDevice(0);
            receiverReady_.Destroy();
            KtThrow(KtResultFromErrno(error));
        }
        settingsSaved_ = 1;
        if (tcflush(fd, TCIFLUSH) != 0) {
            const int error = errno;
            KtLog(KtLogError, "Kt: Port::Open: tcflush() failed, rc=0x%x", error);
            CloseDevice(1);
            receiverReady_.Destroy();
            KtThrow(KtResultFromErrno(error));
        }
        const termios settings = SerialSettings();
        if (tcsetattr(fd, TCSANOW, &settings) != 0) {
            const int error = errno;
            KtLog(KtLogError, "Kt: Port::Open: tcsetattr() failed, rc=0x%x", error);
            CloseDevice(1);
            receiverReady_.Destroy();
            KtThrow(KtResultFromErrno(error));
        }
    }
    KtSleep(kSettleMs);

    try {
        Start();
    } catch (KtResult code) {
        KtLog(KtLogError, "Kt: Port::Open: Could not start receiver thread");
        Close();
        KtThrow(code);
    }
    rc = receiverReady_.Wait(kReadyTimeoutMs);
    if (rc != 0) {
        const int error = rc == -1 ? errno : rc;
        KtLog(KtLogError, "Kt: Port::Open: Receiver thread did not respond, rc=0x%x", error);
        Close();
        KtThrow(KtResultFromErrno(error));
    }
    KtSleep(kSettleMs);
    KtLogNotice("Kt: Port opened successfully");
}

void Port::CloseDevice(int restore) {
    const int fd = fd_.exchange(-1);
    if (fd == -1) return;
    if (restore && settingsSaved_) tcsetattr(fd, TCSANOW, &savedSettings_);
    // The exclusive mode belongs to the terminal, not to this open: clear it
    // only while this process is still the port's one user, so a program
    // that took the port over keeps its own.
    int exclusive = 0;
    if (exclusive_ && ioctl(fd, TIOCGEXCL, &exclusive) == 0 && exclusive &&
        KtFindNodeUsers(path_.CStr()).empty()) {
        ioctl(fd, TIOCNXCL);
    }
    exclusive_ = 0;
    ::close(fd);
}

void Port::Close() {
    Stop();
    CloseDevice(1);
    receiverReady_.Destroy();
    KtLogNotice("Kt: Port closed successfully");
}

void Port::Write(const char* data, int* length, int sensitive) {
    const int fd = fd_.load();
    if (fd == -1 || goingDown_.load()) {
        KtLog(KtLogWarning, "Kt: Write request is ignored because %s",
              fd == -1 ? "there is no valid handle" : "the device is going down");
        KtThrow(KtErrorDeviceNotAvailable);
    }
    if (data == nullptr || length == nullptr || *length <= 0) {
        KtLog(KtLogError, "Kt: Port::Write(): buffer error");
        KtThrow(KtErrorInvalidArgument);
    }
    if (sensitive) {
        KtLogText(KtLogInfo,
                  "Kt: Port write: <Binary logging of sensitive information is disabled>");
    } else {
        KtLogHex(data, *length, "Kt: Port write: ");
    }
    const ssize_t written = ::write(fd, data, static_cast<size_t>(*length));
    if (written < 0) {
        const int error = errno;
        KtLog(KtLogInfo, "Kt: Port::WriteNormalIo(): write() failed with 0x%x", error);
        KtThrow(KtResultFromErrno(error));
    }
    *length = static_cast<int>(written);
}

void Port::Loop() {
    const pthread_t self = pthread_self();
    KtLogNotice("Kt: normal ReceiverThread 0x%x started", IdOf(self));

    struct sigaction action {};
    action.sa_handler = IgnoreStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: the signal must end a blocked read
    if (sigaction(SIGUSR1, &action, nullptr) != 0) {
        const int error = errno;
        KtLog(KtLogInfo, "Kt: Port::Loop(): Setting the USR1 signal handler failed with 0x%x",
              error);
        KtThrow(KtResultFromErrno(error));
    }
    receiverReady_.Set();

    char buffer[kReadSize];
    while (!StopRequested()) {
        const ssize_t count = ::read(fd_.load(), buffer, sizeof buffer);
        if (count > 0) {
            if (quietReads_.load()) {
                KtLog(KtLogInfo,
                      "Port read: <Binary logging of sensitive information is disabled>");
            } else {
                KtLogHex(buffer, static_cast<int>(count), "Port read: ");
            }
            for (ssize_t i = 0; i < count; ++i) OnRxChar(buffer[i]);
            continue;
        }
        // End of file is how the driver lets go of the port. EIO says the
        // same of a tty whose other side is gone: retrying would spin on
        // it for ever.
        const int error = count == 0 ? 0 : errno;
        if (error != 0) KtLog(KtLogError, "Kt: Port::Loop(): read() failed with 0x%x", error);
        if (error == 0 || error == EIO) {
            KtLog(KtLogInfo, "Kt: Driver seems to be unavailable, releasing application port...");
            OnDriverReleased();
            break;
        }
        if (error != EINTR) KtSleep(kReadRetryMs);
    }
    KtLogNotice("Kt: ReceiverThread 0x%x ended", IdOf(self));
}

int Port::SignalStop() {
    {
        ScopedLock lock(portMutex_);
        stopRequested_ = 1;
    }
    const pthread_t id = ThreadId();
    const int rc = pthread_kill(id, SIGUSR1);
    if (rc != 0) {
        KtLog(KtLogError, "Kt: Port::SignalStop(): pthread_kill() for thread 0x%x failed with 0x%x",
              IdOf(id), rc);
    }
    return 1;
}

}  // namespace GSM
