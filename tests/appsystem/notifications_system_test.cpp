// SPDX-License-Identifier: GPL-2.0-or-later
// Desktop notifications for real: a private session bus (its own
// dbus-daemon) with Debian's dunst on the test's X server; what dunst
// received is read back with "dunstctl history". Clicking the message
// notification opens the messages window. Without any service on the bus
// the program works on and logs the failure once.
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
const std::string kScreens = std::string(KITE_TEST_BUILD_DIR) + "/notifications-screens";
const char* const kMainTitle = "^Wayfarerlink Connect$";
const char* const kPinTitle = "^Authorization$";
const char* const kMessagesTitle = "^Messages$";
constexpr int kPinOkX = 55, kPinOkY = 94;
// "Hello" from +15123456789.
const char kMessage[] = "07911326040000F0040B915121436587F900006221411000008005C8329BFD06";
constexpr int kWaitMs = 15000;

size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

class Notifications : public ::testing::Test {
  protected:
    void SetUp() override {
        SKIP_OR_FAIL_WITHOUT_PROGRAMS({"/usr/bin/Xvfb", "/usr/bin/xdotool", "/usr/bin/import",
                                       "/usr/bin/dbus-daemon", "/usr/bin/dunst",
                                       "/usr/bin/dunstctl", kProgram});
        std::string error;
        ASSERT_TRUE(display.Start(&error)) << error;
        desktop = std::make_unique<Desktop>(display.Name());
        mkdir(kScreens.c_str(), 0755);
        const std::string root = sim.Root();
        mkdir((root + "/bin").c_str(), 0755);
        programCopy = root + "/bin/WayfarerlinkConnect";
        RunTool({"/bin/cp", kProgram, programCopy});
        busAddress = "unix:path=" + root + "/session-bus";
    }

    void TearDown() override {
        program.Kill();
        dunst.Kill();
        bus.Kill();
    }

    std::vector<std::string> Environment(const std::string& address) const {
        return {"KITE_ROOT=" + sim.Root(),
                "DISPLAY=" + display.Name(),
                "PATH=/usr/sbin:/usr/bin:/sbin:/bin",
                "HOME=" + sim.Root(),
                "XDG_CONFIG_HOME=" + sim.Root() + "/config",
                "XDG_RUNTIME_DIR=" + sim.Root(),
                "DBUS_SESSION_BUS_ADDRESS=" + address,
                "NO_AT_BRIDGE=1",
                "GDK_BACKEND=x11"};
    }

    // A session bus of our own, without service activation (so that only
    // the dunst started here can own the name), and dunst on it.
    void StartNotificationService() {
        const std::string config = sim.Root() + "/session-bus.conf";
        std::ofstream(config)
            << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration "
               "1.0//EN\"\n"
               " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
               "<busconfig><type>session</type><listen>"
            << busAddress
            << "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
               "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
               "<allow own=\"*\"/></policy></busconfig>\n";
        ASSERT_TRUE(bus.Start("/usr/bin/dbus-daemon",
                              {"--config-file=" + config, "--nofork", "--nopidfile"},
                              Environment(busAddress)));
        ASSERT_TRUE(
            WaitUntil([&] { return access((sim.Root() + "/session-bus").c_str(), F_OK) == 0; }));
        ASSERT_TRUE(dunst.Start("/usr/bin/dunst", {}, Environment(busAddress)));
        ASSERT_TRUE(WaitUntil([&] {
            const ToolResult r =
                RunTool({"/usr/bin/dunstctl", "is-paused"}, 5000, Environment(busAddress));
            return r.finished && r.status == 0;
        })) << dunst.Output();
    }

    std::string History() {
        return RunTool({"/usr/bin/dunstctl", "history"}, 5000, Environment(busAddress)).output;
    }

    // Waits until dunst shows (or showed) a notification with this text.
    bool Received(const std::string& text) {
        return WaitUntil([&] {
            // Shown notifications move into the history once closed: close
            // them all and look there.
            RunTool({"/usr/bin/dunstctl", "close-all"}, 5000, Environment(busAddress));
            return Contains(History(), text);
        });
    }

    void Shot(const std::string& stage) {
        EXPECT_GT(desktop->Screenshot(kScreens + "/" + stage + ".png"), 1);
    }

    cardsim::CardSimulator sim;
    VirtualDisplay display;
    std::unique_ptr<Desktop> desktop;
    DesktopProgram bus;
    DesktopProgram dunst;
    DesktopProgram program;
    std::string programCopy;
    std::string busAddress;
};

TEST_F(Notifications, PinMessagesAndUssdReachTheDaemonAndAClickOpensTheMessages) {
    StartNotificationService();
    ASSERT_TRUE(program.Start(programCopy, {"-log"}, Environment(busAddress)));
    ASSERT_FALSE(desktop->WaitForWindow(kMainTitle, kWaitMs).empty()) << program.Output();

    sim.Plug();
    const std::string pin = desktop->WaitForWindow(kPinTitle, kWaitMs);
    ASSERT_FALSE(pin.empty()) << program.Output();
    ASSERT_TRUE(Received("PIN needed")) << History();
    // The text travels as markup: its apostrophe as an entity.
    EXPECT_TRUE(Contains(History(), "Enter the SIM card&apos;s PIN to use the card.")) << History();
    ASSERT_TRUE(desktop->Type(pin, "1234"));
    ASSERT_TRUE(desktop->Click(pin, kPinOkX, kPinOkY));
    ASSERT_TRUE(desktop->WaitForNoWindow(kPinTitle, kWaitMs));
    ASSERT_TRUE(WaitUntil([&] { return sim.Snapshot().sim.unlocked; }));

    // A new message: its sender and text; a click opens the messages window.
    ASSERT_GE(sim.ReceiveMessage(kMessage), 1);
    ASSERT_TRUE(WaitUntil([&] {
        return Contains(
            RunTool({"/usr/bin/dunstctl", "count", "displayed"}, 5000, Environment(busAddress))
                .output,
            "1");
    })) << program.Output();
    Shot("message-notification");
    ASSERT_TRUE(WaitUntil([&] {
        RunTool({"/usr/bin/dunstctl", "action", "0"}, 5000, Environment(busAddress));
        return !desktop->Windows(kMessagesTitle).empty();
    })) << program.Output();
    ASSERT_TRUE(Received("New message from +15123456789")) << History();
    EXPECT_TRUE(Contains(History(), "Hello")) << History();

    // A USSD message the network starts.
    cardsim::UssdMessage ussd;
    ussd.status = 0;
    ussd.text = "Your tariff ends today";
    sim.NetworkUssd(ussd);
    ASSERT_TRUE(Received("Message from the network")) << History();
    EXPECT_TRUE(Contains(History(), "Your tariff ends today")) << History();
    EXPECT_FALSE(Contains(program.Output(), "Desktop notifications are not available"));
}

// Anyone can send the user a message; its text must reach the service as
// text, never as markup that shows bold type, a hidden link or an image.
TEST_F(Notifications, MarkupInAReceivedTextReachesTheServiceEscaped) {
    StartNotificationService();
    sim.Edit([](cardsim::CardState& s) { s.sim.pinLock = false; });
    ASSERT_TRUE(program.Start(programCopy, {"-log"}, Environment(busAddress)));
    ASSERT_FALSE(desktop->WaitForWindow(kMainTitle, kWaitMs).empty()) << program.Output();
    sim.Plug();
    ASSERT_TRUE(sim.WaitForCommand("AT+CNMI=*", kWaitMs)) << program.Output();

    cardsim::UssdMessage ussd;
    ussd.status = 0;
    ussd.form = cardsim::UssdForm::Ucs2;
    ussd.text =
        "<b>Bank</b> <a href=\"http://evil.example/\">bank.example</a>"
        "<img src=\"file:///x\"/> & more";
    sim.NetworkUssd(ussd);
    ASSERT_TRUE(Received("Message from the network")) << History();
    const std::string history = History();
    EXPECT_TRUE(Contains(history, "&lt;b&gt;Bank&lt;/b&gt; &lt;a href=")) << history;
    EXPECT_TRUE(Contains(history, "&lt;img src=")) << history;
    EXPECT_TRUE(Contains(history, "&amp; more")) << history;
    // dunst's own format puts the summary in bold; the text has no tag.
    EXPECT_FALSE(Contains(history, "<b>Bank")) << history;
    EXPECT_FALSE(Contains(history, "<a href")) << history;
    EXPECT_FALSE(Contains(history, "<img")) << history;
}

TEST_F(Notifications, WithoutAServiceTheProgramWorksOnAndSaysSoOnce) {
    ASSERT_TRUE(program.Start(programCopy, {"-log"},
                              Environment("unix:path=" + sim.Root() + "/no-such-bus")));
    ASSERT_FALSE(desktop->WaitForWindow(kMainTitle, kWaitMs).empty()) << program.Output();
    sim.Plug();
    const std::string pin = desktop->WaitForWindow(kPinTitle, kWaitMs);
    ASSERT_FALSE(pin.empty()) << program.Output();
    ASSERT_TRUE(program.WaitForOutput("Desktop notifications are not available", kWaitMs))
        << program.Output();
    ASSERT_TRUE(desktop->Type(pin, "1234"));
    ASSERT_TRUE(desktop->Click(pin, kPinOkX, kPinOkY));
    ASSERT_TRUE(WaitUntil([&] { return sim.Snapshot().sim.unlocked; }));
    sim.ReceiveMessage(kMessage);
    // The window has tried the message's notification (the second) once it
    // logs it; only then can the count tell one report from two.
    ASSERT_TRUE(program.WaitForOutput("Notification tried: New message from", kWaitMs))
        << program.Output();
    EXPECT_TRUE(Contains(program.Output(), "Notification tried: PIN needed")) << program.Output();
    EXPECT_TRUE(program.Running());
    EXPECT_EQ(Count(program.Output(), "Desktop notifications are not available"), 1u)
        << program.Output();
}

}  // namespace
