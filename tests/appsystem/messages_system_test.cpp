// The messages window as a user meets it: the real program on a private X
// server against the simulated card, opened with its shortcut; a message
// read and answered (the sent PDU checked with python3-gammu), a message
// that arrives while the window is open, a delete after the confirmation,
// a balance query, an operator menu and the provider database's balance
// code. Screenshots of every stage go to the build tree (messages-screens/).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "appsystem/desktop_session.h"
#include "sim/lib/card_simulator.h"

namespace {

const std::string kProgram = std::string(KITE_TEST_BUILD_DIR) + "/app/WayfarerlinkConnect";
const std::string kScreens = std::string(KITE_TEST_BUILD_DIR) + "/messages-screens";
const std::string kOracle = std::string(KITE_TEST_SOURCE_DIR) + "/tests/sms/gammu_oracle.py";
const char* const kMainTitle = "^Wayfarerlink Connect$";
const char* const kMessagesTitle = "^Messages$";

// "How are you?" from +31641600986, 2002-08-26.
const char kOlder[] =
    "07911326040000F0040B911346610089F60000208062917314080CC8F71D14969741F977FD07";
// "Hello" from +15123456789, 2026-12-14 01:00.
const char kNewer[] = "07911326040000F0040B915121436587F900006221411000008005C8329BFD06";

// Window-relative centres of the messages window's controls.
constexpr int kFirstRowX = 60, kFirstRowY = 48;
constexpr int kButtonsY = 220, kReplyX = 48, kDeleteX = 224;
constexpr int kComposeX = 280, kComposeY = 297;
constexpr int kSendX = 512, kSendY = 342;
constexpr int kUssdY = 378, kUssdFieldX = 135, kUssdSendX = 256, kBalanceX = 369;

constexpr int kWaitMs = 15000;

bool WaitUntil(const std::function<bool()>& done, int timeoutMs = kWaitMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

class MessagesSystem : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* tool : {"/usr/bin/Xvfb", "/usr/bin/xdotool", "/usr/bin/import",
                                 "/usr/bin/identify", "/usr/bin/python3"}) {
            if (!HaveProgram(tool)) GTEST_SKIP() << "needs " << tool;
        }
        if (!HaveProgram(kProgram)) GTEST_SKIP() << "needs " << kProgram;
        std::string error;
        ASSERT_TRUE(display.Start(&error)) << error;
        desktop = std::make_unique<Desktop>(display.Name());
        mkdir(kScreens.c_str(), 0755);
        const std::string root = sim.Root();
        // The provider database of the SIM's network (262-01) under the root.
        const std::string dir = root + "/usr/share/mobile-broadband-provider-info";
        RunTool({"/bin/mkdir", "-p", dir});
        std::ofstream(dir + "/serviceproviders.xml")
            << "<serviceproviders><country code=\"de\"><provider><name>One</name><gsm>"
               "<network-id mcc=\"262\" mnc=\"01\"/><balance-check><ussd>*100#</ussd>"
               "</balance-check></gsm></provider></country></serviceproviders>\n";
        mkdir((root + "/bin").c_str(), 0755);
        programCopy = root + "/bin/WayfarerlinkConnect";
        RunTool({"/bin/cp", kProgram, programCopy});
    }

    std::vector<std::string> Environment() const {
        return {"KITE_ROOT=" + sim.Root(),
                "DISPLAY=" + display.Name(),
                "PATH=/usr/sbin:/usr/bin:/sbin:/bin",
                "HOME=" + sim.Root(),
                "NO_AT_BRIDGE=1",
                "GDK_BACKEND=x11"};
    }

    void Shot(const std::string& stage) {
        const std::string path = kScreens + "/" + stage + ".png";
        EXPECT_GT(desktop->Screenshot(path), 1) << "blank screen at " << stage;
    }

    // The fields python3-gammu decodes from a PDU.
    std::string Decoded(const std::string& pdu) {
        return RunTool({"/usr/bin/python3", kOracle, "decode", pdu}, 10000).output;
    }

    size_t Requests() { return sim.Snapshot().ussd.requests.size(); }

    cardsim::CardSimulator sim;
    VirtualDisplay display;
    std::unique_ptr<Desktop> desktop;
    std::string programCopy;
};

TEST_F(MessagesSystem, ReadReplyDeleteArrivalAndUssd) {
    sim.Edit([](cardsim::CardState& s) {
        s.sim.pinLock = false;
        s.sms.messages[1] = {1, kOlder};
    });
    sim.Plug();
    DesktopProgram program;
    ASSERT_TRUE(program.Start(programCopy, {"-log"}, Environment()));
    const std::string mainWindow = desktop->WaitForWindow(kMainTitle, kWaitMs);
    ASSERT_FALSE(mainWindow.empty()) << program.Output();
    ASSERT_TRUE(program.WaitForOutput("Kt: Device state changed to Initialized", kWaitMs))
        << program.Output();

    // The shortcut of the main window's menu opens the window, which lists
    // the card's messages at once.
    const int listsBefore = sim.CountCommands("AT+CMGL=4");
    ASSERT_TRUE(desktop->Key(mainWindow, "ctrl+m"));
    const std::string window = desktop->WaitForWindow(kMessagesTitle, kWaitMs);
    ASSERT_FALSE(window.empty()) << program.Output();
    ASSERT_TRUE(WaitUntil([&] { return sim.CountCommands("AT+CMGL=4") > listsBefore; }));
    ASSERT_TRUE(desktop->Click(window, kFirstRowX, kFirstRowY));
    Shot("messages-read");

    // Reply: the number of the selected message, the typed text.
    ASSERT_TRUE(desktop->Click(window, kReplyX, kButtonsY));
    ASSERT_TRUE(desktop->Click(window, kComposeX, kComposeY));
    ASSERT_TRUE(desktop->Type(window, "Fine, thanks"));
    Shot("messages-reply");
    ASSERT_TRUE(desktop->Click(window, kSendX, kSendY));
    ASSERT_TRUE(WaitUntil([&] { return sim.Snapshot().sms.sent.size() == 1; })) << program.Output();
    const std::string sent = Decoded(sim.Snapshot().sms.sent[0]);
    EXPECT_NE(sent.find("type=Submit"), std::string::npos) << sent;
    EXPECT_NE(sent.find("number=+31641600986"), std::string::npos) << sent;
    // "Fine, thanks" in hexadecimal UTF-8.
    EXPECT_NE(sent.find("text=46696E652C207468616E6B73"), std::string::npos) << sent;

    // A message that arrives while the window is open appears on top.
    const int listsBeforeArrival = sim.CountCommands("AT+CMGL=4");
    ASSERT_EQ(sim.ReceiveMessage(kNewer), 2);
    ASSERT_TRUE(WaitUntil([&] { return sim.CountCommands("AT+CMGL=4") > listsBeforeArrival; }))
        << program.Output();
    ASSERT_TRUE(desktop->Click(window, kFirstRowX, kFirstRowY));
    Shot("messages-arrived");

    // Delete the newest after the confirmation; the older one stays.
    ASSERT_TRUE(desktop->Click(window, kDeleteX, kButtonsY));
    const std::string box = desktop->WaitForWindow(kMessagesTitle, kWaitMs, {window, mainWindow});
    ASSERT_FALSE(box.empty());
    Shot("messages-delete-confirmation");
    ASSERT_TRUE(desktop->Key(box, "Return"));
    ASSERT_TRUE(WaitUntil([&] { return sim.Snapshot().sms.messages.size() == 1; }))
        << program.Output();
    EXPECT_EQ(sim.Snapshot().sms.messages.begin()->second.pdu, kOlder);
    // It was read again before the delete.
    EXPECT_GE(sim.CountCommands("AT+CMGR=2"), 1);

    // A balance query typed in, then a menu answered in place.
    ASSERT_TRUE(desktop->Click(window, kUssdFieldX, kUssdY));
    ASSERT_TRUE(desktop->Type(window, "*110#"));
    ASSERT_TRUE(desktop->Click(window, kUssdSendX, kUssdY));
    ASSERT_TRUE(WaitUntil([&] { return Requests() == 1; })) << program.Output();
    ASSERT_TRUE(WaitUntil([&] { return !sim.Snapshot().ussd.menu.empty(); }));
    Shot("ussd-menu");
    ASSERT_TRUE(desktop->Click(window, kUssdFieldX, kUssdY));
    ASSERT_TRUE(desktop->Type(window, "1"));
    ASSERT_TRUE(desktop->Click(window, kUssdSendX, kUssdY));
    ASSERT_TRUE(WaitUntil([&] { return Requests() == 2; })) << program.Output();
    EXPECT_EQ(sim.Snapshot().ussd.requests[1], "1");
    Shot("ussd-menu-answered");

    // "Check balance" sends the code the provider database gives for 262-01.
    ASSERT_TRUE(desktop->Click(window, kBalanceX, kUssdY));
    ASSERT_TRUE(WaitUntil([&] { return Requests() == 3; })) << program.Output();
    EXPECT_EQ(sim.Snapshot().ussd.requests[2], "*100#");
    Shot("ussd-balance");

    program.Kill();
}

}  // namespace
