// SPDX-License-Identifier: GPL-2.0-or-later
// One card, two programs: the library holds the card's command port
// exclusively for as long as it uses it, says clearly when another program
// has it, and never repairs host settings that the other program's live
// connection may have installed. The other program is stood in for by an
// open of the port node with its own lock, which is exactly what another
// process using this library holds.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <string>

#include "connection/connection_fixture.h"
#include "kite/device/device_types.h"
#include "kite/frame/result.h"
#include "kite/kite.h"

namespace {

const char* const kBackup = "etc/resolv.conf.vyn0_backup";
const std::string kOtherConnection = "nameserver\t192.0.2.53\nnameserver\t192.0.2.54\n";

class CardSharing : public ConnectionFixture {
  protected:
    std::string PortNode() const { return sim.Root() + cardsim::CardSimulator::DevicePath(0); }

    // An open of the port node, as another program has it; with lock, that
    // program's hold on the card.
    int OpenPort(bool lock) const {
        const int fd = open(PortNode().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (fd >= 0 && lock && flock(fd, LOCK_EX | LOCK_NB) != 0) {
            close(fd);
            return -1;
        }
        return fd;
    }

    static void Restart() {
        KtUninitialize();
        ASSERT_EQ(KtInitialize(nullptr, &NotificationLog::OnEvent, &NotificationLog::OnError), 0);
    }
};

}  // namespace

TEST_F(CardSharing, TheLibraryHoldsThePortWhileItUsesIt) {
    ASSERT_TRUE(PlugInitialized());
    const int other = OpenPort(false);
    ASSERT_GE(other, 0);
    EXPECT_NE(flock(other, LOCK_EX | LOCK_NB), 0);
    int exclusive = 0;
    ASSERT_EQ(ioctl(other, TIOCGEXCL, &exclusive), 0);
    EXPECT_EQ(exclusive, 1);
    close(other);

    KtUninitialize();
    const int after = OpenPort(true);
    EXPECT_GE(after, 0) << "the hold stays after the library let go of the card";
    if (after >= 0) close(after);
}

TEST_F(CardSharing, AHeldCardIsNamedAndItsHostSettingsStay) {
    KtUninitialize();
    sim.Plug();
    const int other = OpenPort(true);
    ASSERT_GE(other, 0);
    // The other program is connected: its name servers are installed.
    WriteHostFile(kBackup, kOriginalResolvConf);
    WriteHostFile("etc/resolv.conf", kOtherConnection);
    notifications.Clear();
    LogCapture log;
    ASSERT_EQ(KtInitialize(nullptr, &NotificationLog::OnEvent, &NotificationLog::OnError), 0);
    ASSERT_TRUE(notifications.WaitForErrors(1, std::chrono::milliseconds(5000)));
    const RecordedError error = notifications.Errors().front();
    EXPECT_EQ(error.kind, KtErrorKindCard);
    EXPECT_EQ(error.code, KtErrorCardInUse);
    EXPECT_TRUE(log.Contains("Another program has the card"));
    int state = -1;
    KtGetDeviceState(&state);
    EXPECT_EQ(state, GSM::NotFound);
    EXPECT_EQ(ReadHostFile("etc/resolv.conf"), kOtherConnection);
    EXPECT_EQ(ReadHostFile(kBackup), kOriginalResolvConf);

    // Once the other program has let go, a start repairs what it left.
    close(other);
    Restart();
    EXPECT_EQ(ReadHostFile("etc/resolv.conf"), kOriginalResolvConf);
    EXPECT_FALSE(HostFileExists(kBackup));
}
