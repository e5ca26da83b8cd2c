// SPDX-License-Identifier: GPL-2.0-or-later
// The windows as a screen reader meets them: the real program on a private X
// server and a private session bus with its own accessibility bus, against
// the simulated card. The objects of the main window, the PIN dialog, the
// settings dialog and the messages window are read over AT-SPI (python3-
// pyatspi); every field, button, list and picture has a name, the signal
// picture's name follows the card's signal, and Tab walks the PIN dialog,
// the settings page and the messages window in the order they are laid out.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "appsystem/desktop_session.h"
#include "sim/lib/card_simulator.h"

namespace {

const std::string kProgram = std::string(KITE_TEST_BUILD_DIR) + "/app/WayfarerlinkConnect";
const std::string kTreeScript =
    std::string(KITE_TEST_SOURCE_DIR) + "/tests/appsystem/accessible_tree.py";
const char* const kBusDaemon = "/usr/bin/dbus-daemon";
const char* const kBusLauncher = "/usr/libexec/at-spi-bus-launcher";
const char* const kPinTitle = "^Authorization$";
const char* const kMainTitle = "^Wayfarerlink Connect$";
const char* const kSettingsTitle = "^Settings$";
const char* const kMessagesTitle = "^Messages$";
const char* const kDetailsTitle = "^Connection details$";
// Window-relative centre of the main window's Settings button.
constexpr int kSettingsX = 165, kButtonsY = 74;
// The settings dialog's APN field, relative to the dialog.
constexpr int kApnX = 158, kApnY = 71;
constexpr int kWaitMs = 20000;

// One object as accessible_tree.py prints it.
struct Accessible {
    int depth = 0;
    std::string role;
    std::string name;
    bool focusable = false;
    bool focused = false;
};

std::vector<Accessible> ParseTree(const std::string& text) {
    std::vector<Accessible> objects;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::vector<std::string> fields;
        std::istringstream cells(line);
        std::string cell;
        while (std::getline(cells, cell, '\t')) fields.push_back(cell);
        if (fields.size() != 5) continue;
        Accessible object;
        object.depth = std::stoi(fields[0]);
        object.role = fields[1];
        object.name = fields[2];
        object.focusable = fields[3] == "focusable";
        object.focused = fields[4] == "focused";
        objects.push_back(object);
    }
    return objects;
}

// The objects of the window with this title (depth 0 line) and below it.
std::vector<Accessible> WindowObjects(const std::vector<Accessible>& all,
                                      const std::string& title) {
    std::vector<Accessible> window;
    bool inside = false;
    for (const Accessible& object : all) {
        if (object.depth == 0) inside = object.name == title;
        if (inside) window.push_back(object);
    }
    return window;
}

// Roles a user works with or must be told about: each needs a name.
bool NeedsName(const std::string& role) {
    static const std::set<std::string> kRoles = {
        "text",      "password text", "entry",      "push button", "toggle button",
        "check box", "radio button",  "combo box",  "icon",        "image",
        "list",      "table",         "tree table", "spin button"};
    return kRoles.count(role) > 0;
}

std::string Describe(const std::vector<Accessible>& objects) {
    std::string text;
    for (const Accessible& object : objects) {
        text += std::string(static_cast<size_t>(object.depth) * 2, ' ') + object.role + " \"" +
                object.name + "\"\n";
    }
    return text;
}

class AccessibilitySystem : public ::testing::Test {
  protected:
    void SetUp() override {
        SKIP_OR_FAIL_WITHOUT_PROGRAMS({"/usr/bin/Xvfb", "/usr/bin/xdotool", "/usr/bin/python3",
                                       kBusDaemon, kBusLauncher, kProgram});
        if (RunTool({"/usr/bin/python3", "-c", "import pyatspi"}, 20000).status != 0) {
            if (getenv("CI") != nullptr) FAIL() << "needs python3-pyatspi";
            GTEST_SKIP() << "needs python3-pyatspi";
        }
        std::string error;
        ASSERT_TRUE(display.Start(&error)) << error;
        desktop = std::make_unique<Desktop>(display.Name());
        // The session bus starts the accessibility bus on demand; both keep
        // their sockets in a runtime directory of the test's own.
        const std::string runtime = sim.Root() + "/run-user";
        ASSERT_EQ(mkdir(runtime.c_str(), 0700), 0);
        busEnvironment = {"DISPLAY=" + display.Name(), "HOME=" + sim.Root(),
                          "XDG_RUNTIME_DIR=" + runtime, "PATH=/usr/sbin:/usr/bin:/sbin:/bin"};
        const ToolResult bus =
            RunTool({kBusDaemon, "--session", "--fork", "--print-address=1", "--print-pid=1"},
                    10000, busEnvironment);
        std::istringstream printed(bus.output);
        std::string address, pid;
        ASSERT_TRUE(std::getline(printed, address) && std::getline(printed, pid)) << bus.output;
        busPid = std::stoi(pid);
        busEnvironment.push_back("DBUS_SESSION_BUS_ADDRESS=" + address);
    }

    void TearDown() override {
        program.Kill();
        if (busPid > 0) kill(busPid, SIGTERM);
    }

    std::vector<std::string> ProgramEnvironment() const {
        std::vector<std::string> environment = busEnvironment;
        environment.push_back("KITE_ROOT=" + sim.Root());
        environment.push_back("GDK_BACKEND=x11");
        return environment;
    }

    std::vector<Accessible> Read(const char* what) {
        const ToolResult result =
            RunTool({"/usr/bin/python3", kTreeScript, what, std::to_string(program.Pid())}, 20000,
                    busEnvironment);
        return result.finished && result.status == 0 ? ParseTree(result.output)
                                                     : std::vector<Accessible>();
    }

    // Waits until the window with this title shows in the accessible tree
    // and holds an object with the given role ("" for any) and name; returns
    // its objects.
    std::vector<Accessible> WaitForWindowObjects(const std::string& title, const std::string& role,
                                                 const std::string& name) {
        std::vector<Accessible> window;
        const bool found = WaitUntil(
            [&] {
                window = WindowObjects(Read("tree"), title);
                for (const Accessible& object : window) {
                    if ((role.empty() || object.role == role) && object.name == name) return true;
                }
                return false;
            },
            kWaitMs);
        EXPECT_TRUE(found) << "no " << role << " \"" << name << "\" in " << title << ":\n"
                           << Describe(window);
        return found ? window : std::vector<Accessible>();
    }

    // The name of the object with the keyboard focus ("" when none has it).
    std::string FocusedName() {
        const std::vector<Accessible> focused = Read("focus");
        return focused.empty() ? std::string() : focused.back().name;
    }

    // Presses Tab `count` times in the window and returns the name of the
    // object that has the focus after each press, the first being the one
    // that had it before.
    std::vector<std::string> TabWalk(const std::string& window, int count) {
        std::vector<std::string> names{FocusedName()};
        for (int i = 0; i < count; ++i) {
            if (!desktop->Key(window, "Tab")) break;
            std::string now;
            WaitUntil([&] { return (now = FocusedName()) != names.back() && !now.empty(); }, 5000);
            names.push_back(now);
        }
        return names;
    }

    // Every object that needs a name has one.
    static void ExpectAllNamed(const std::vector<Accessible>& window) {
        ASSERT_FALSE(window.empty());
        for (const Accessible& object : window) {
            if (NeedsName(object.role)) {
                EXPECT_FALSE(object.name.empty()) << "an unnamed " << object.role << " in\n"
                                                  << Describe(window);
            }
        }
    }

    cardsim::CardSimulator sim;
    VirtualDisplay display;
    std::unique_ptr<Desktop> desktop;
    std::vector<std::string> busEnvironment;
    int busPid = -1;
    DesktopProgram program;
};

TEST_F(AccessibilitySystem, EveryControlIsNamedAndTheSignalPictureSaysWhatItShows) {
    sim.Plug();
    ASSERT_TRUE(program.Start(kProgram, {"-log"}, ProgramEnvironment()));

    // The PIN dialog: the field carries its label's text.
    const std::string pin = desktop->WaitForWindow(kPinTitle, kWaitMs);
    ASSERT_FALSE(pin.empty()) << program.Output();
    const std::vector<Accessible> pinObjects =
        WaitForWindowObjects("Authorization", "password text", "Enter PIN code");
    ExpectAllNamed(pinObjects);
    // Tab goes from the field to OK and Cancel and back to the field.
    ASSERT_TRUE(desktop->Type(pin, "1234"));
    ASSERT_TRUE(WaitUntil([&] { return FocusedName() == "Enter PIN code"; }, kWaitMs));
    EXPECT_EQ(TabWalk(pin, 3),
              (std::vector<std::string>{"Enter PIN code", "OK", "Cancel", "Enter PIN code"}));
    ASSERT_TRUE(desktop->Key(pin, "Return"));

    // The main window: registered on HSDPA at +CSQ 21, level 3 of 5.
    const std::string mainWindow = desktop->WaitForWindow(kMainTitle, kWaitMs);
    ASSERT_FALSE(mainWindow.empty());
    ASSERT_TRUE(program.WaitForOutput("Kt: HSDPA network state changed to registered", kWaitMs))
        << program.Output();
    std::vector<Accessible> mainObjects =
        WaitForWindowObjects("Wayfarerlink Connect", "icon", "Signal 3 of 5, HSDPA");
    ExpectAllNamed(mainObjects);
    // The name follows the signal.
    sim.SetSignal(31, 99);
    mainObjects = WaitForWindowObjects("Wayfarerlink Connect", "icon", "Signal 5 of 5, HSDPA");
    ASSERT_FALSE(mainObjects.empty())
        << Describe(WindowObjects(Read("tree"), "Wayfarerlink Connect"));
    for (const char* button : {"Connect", "Settings", "Close"}) {
        EXPECT_EQ(std::count_if(mainObjects.begin(), mainObjects.end(),
                                [&](const Accessible& object) {
                                    return object.role == "push button" && object.name == button;
                                }),
                  1)
            << button;
    }

    // Tab enters the row of buttons at its left end and cycles through it.
    ASSERT_TRUE(desktop->Key(mainWindow, "Tab"));
    ASSERT_TRUE(WaitUntil([&] { return FocusedName() == "Connect"; }, kWaitMs)) << FocusedName();
    EXPECT_EQ(TabWalk(mainWindow, 3),
              (std::vector<std::string>{"Connect", "Settings", "Close", "Connect"}));

    // The details window's traffic graph.
    ASSERT_TRUE(desktop->Key(mainWindow, "ctrl+d"));
    const std::string details = desktop->WaitForWindow(kDetailsTitle, kWaitMs);
    ASSERT_FALSE(details.empty());
    ExpectAllNamed(
        WaitForWindowObjects("Connection details", "", "Traffic of the last two minutes"));
    ASSERT_TRUE(desktop->Key(details, "Escape"));
    ASSERT_TRUE(desktop->WaitForNoWindow(kDetailsTitle, kWaitMs));

    // The settings dialog: both pages' fields, buttons and the network list.
    ASSERT_TRUE(desktop->Click(mainWindow, kSettingsX, kButtonsY));
    const std::string settings = desktop->WaitForWindow(kSettingsTitle, kWaitMs);
    ASSERT_FALSE(settings.empty());
    const std::vector<Accessible> settingsObjects =
        WaitForWindowObjects("Settings", "list", "Networks");
    ExpectAllNamed(settingsObjects);
    for (const char* field : {"APN", "User name"}) {
        EXPECT_TRUE(std::any_of(settingsObjects.begin(), settingsObjects.end(),
                                [&](const Accessible& o) { return o.name == field; }))
            << field << " in\n"
            << Describe(settingsObjects);
    }
    // Tab walks the connection page as it is laid out (Suggest stands left
    // of Save), then leaves it for the dialog's Close button.
    ASSERT_TRUE(desktop->Click(settings, kApnX, kApnY));
    ASSERT_TRUE(WaitUntil([&] { return FocusedName() == "APN"; }, kWaitMs));
    const std::vector<std::string> walk = TabWalk(settings, 8);
    const std::vector<std::string> expected = {"APN",
                                               "Suggest",
                                               "Save",
                                               "User name",
                                               "Password",
                                               "Reconnect automatically",
                                               "Connect when the card is ready",
                                               "Allow data while roaming"};
    ASSERT_GE(walk.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(walk.begin(), walk.begin() + expected.size()), expected);
    EXPECT_EQ(walk.back(), "Close");
    ASSERT_TRUE(desktop->Key(settings, "Escape"));
    ASSERT_TRUE(desktop->WaitForNoWindow(kSettingsTitle, kWaitMs));

    // The messages window: the list, the fields and the buttons.
    ASSERT_TRUE(desktop->Key(mainWindow, "ctrl+m"));
    const std::string messages = desktop->WaitForWindow(kMessagesTitle, kWaitMs);
    ASSERT_FALSE(messages.empty());
    const std::vector<Accessible> messagesObjects =
        WaitForWindowObjects("Messages", "list", "Messages");
    // Tab reaches every control that can be used now (Reply, Delete, the
    // message's Send, Check balance and Cancel wait for a selection, a text,
    // a balance code, a menu), in the order they are laid out, and comes
    // back to the list.
    ASSERT_TRUE(WaitUntil([&] { return FocusedName() == "Messages"; }, kWaitMs));
    EXPECT_EQ(TabWalk(messages, 11),
              (std::vector<std::string>{"Messages", "Message", "New", "To", "New message", "USSD",
                                        "Send", "USSD answer", "All kept messages",
                                        "Search kept messages", "Move off the card", "Messages"}));
    ExpectAllNamed(messagesObjects);
    for (const char* field :
         {"To", "New message", "USSD", "USSD answer", "Check balance", "Search kept messages"}) {
        EXPECT_TRUE(std::any_of(messagesObjects.begin(), messagesObjects.end(),
                                [&](const Accessible& o) { return o.name == field; }))
            << field << " in\n"
            << Describe(messagesObjects);
    }
}

}  // namespace
