// SPDX-License-Identifier: GPL-2.0-or-later
// The desktop program as a user meets it: the real binary on a private X
// server, driven with xdotool, against the simulated card. The program's
// "-log" output (library state changes) and the simulator's transcript tell
// what happened behind the windows; a screenshot of every stage is kept in
// the build tree (appsystem-screens/) and must not be blank.
//
// The session test configures vyn0 for real, so it runs inside private
// network and mount namespaces and needs root.
#include <dirent.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "appsystem/desktop_session.h"
#include "sim/lib/card_simulator.h"
#include "support/logind_stand_in.h"
#include "support/port_prober_process.h"
#include "support/private_network.h"
#include "support/private_system_bus.h"

namespace {

const std::string kProgram = std::string(KITE_TEST_BUILD_DIR) + "/app/WayfarerlinkConnect";
const std::string kScreens = std::string(KITE_TEST_BUILD_DIR) + "/appsystem-screens";
const char* const kVersionLine = "Wayfarerlink Connect 1.0.3.31\n";
// Window titles as xdotool patterns.
const char* const kMainTitle = "^Wayfarerlink Connect$";
const char* const kPinTitle = "^Authorization$";
const char* const kSettingsTitle = "^Settings$";
const char* const kSuccessTitle = "^Success$";
// Window-relative centres of the main window's buttons.
constexpr int kConnectX = 62, kButtonsY = 74, kSettingsX = 165, kCloseX = 267;
// The PIN dialog's OK button.
constexpr int kPinOkX = 55, kPinOkY = 94;
// The status line and the signal image of the main window.
constexpr int kStatusX = 115, kStatusY = 23, kStatusW = 190, kStatusH = 18;
// The settings dialog: where its pages start inside it, then the controls of
// each page relative to that origin, and the second page's tab.
constexpr int kPageX = 8, kPageY = 38;
constexpr int kNetworkTabX = 186, kNetworkTabY = 18;
constexpr int kApnX = kPageX + 150, kApnY = kPageY + 33;
constexpr int kSaveX = kPageX + 205, kSaveY = kPageY + 69;
constexpr int kListX = kPageX + 5, kListY = kPageY + 5, kListW = 250, kListH = 150;
constexpr int kRowX = kPageX + 50, kSecondRowY = kPageY + 60;
constexpr int kQueryX = kPageX + 47, kQueryY = kPageY + 174;
constexpr int kSelectX = kPageX + 127, kAutomaticX = kPageX + 210;
constexpr int kSettingsCloseX = 212, kSettingsCloseY = 330;

constexpr int kWindowMs = 15000;
constexpr int kStateMs = 15000;

// The window's log line for what it decided.
const char* const kSleepDecision = "Policy: no reconnect (the machine is going to sleep)";

size_t Occurrences(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// The standby's decision is logged twice: when the standby begins and when
// the connection has ended. Waits for the second, after `from`.
bool WaitForDecisionOnTheEnd(const DesktopProgram& program, const std::string& decision,
                             size_t from) {
    return WaitUntil([&] { return Occurrences(program.Output().substr(from), decision) >= 2; },
                     kStateMs);
}

std::string InterfaceAddresses() {
    return RunTool({"/sbin/ip", "-4", "addr", "show", "dev", "vyn0"}).output;
}

std::string Routes() {
    return RunTool({"/sbin/ip", "-4", "route"}).output;
}

class AppSystem : public ::testing::Test {
  protected:
    void SetUp() override {
        SKIP_OR_FAIL_WITHOUT_PROGRAMS({"/usr/bin/Xvfb", "/usr/bin/xdotool", "/usr/bin/import",
                                       "/usr/bin/identify", "/usr/bin/convert", kProgram});
        std::string error;
        ASSERT_TRUE(display.Start(&error)) << error;
        desktop = std::make_unique<Desktop>(display.Name());
        mkdir(kScreens.c_str(), 0755);
        const std::string root = sim.Root();
        mkdir((root + "/etc").c_str(), 0755);
        mkdir((root + "/etc/acpi").c_str(), 0755);
        mkdir((root + "/sbin").c_str(), 0755);
        std::ofstream(root + "/etc/resolv.conf") << "nameserver 198.51.100.7\n";
        std::ofstream(root + "/etc/acpi/suspend2ram.sh") << "#!/bin/sh\necho standby\n";
        programCopy = CopyProgram();
    }

    std::vector<std::string> Environment() const {
        return {"KITE_ROOT=" + sim.Root(),
                "DISPLAY=" + display.Name(),
                "PATH=/usr/sbin:/usr/bin:/sbin:/bin",
                "HOME=" + sim.Root(),
                "NO_AT_BRIDGE=1",
                "GDK_BACKEND=x11"};
    }

    // A private copy of the program, so that tests (and anyone else running
    // the built program) find only their own copies running.
    bool StartProgram(DesktopProgram& program, const std::vector<std::string>& arguments) {
        return program.Start(programCopy, arguments, Environment());
    }

    std::string CopyProgram() const {
        const std::string copy = sim.Root() + "/bin/WayfarerlinkConnect";
        mkdir((sim.Root() + "/bin").c_str(), 0755);
        std::ifstream in(kProgram, std::ios::binary);
        std::ofstream(copy, std::ios::binary) << in.rdbuf();
        chmod(copy.c_str(), 0755);
        return copy;
    }

    // Saves the screen for this stage; a blank screen fails the test.
    std::string Shot(const std::string& stage) {
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        const std::string path = kScreens + "/" + info->name() + "-" + stage + ".png";
        const int colours = desktop->Screenshot(path);
        EXPECT_GT(colours, 1) << "blank screen at " << stage << " (" << path << ")";
        return path;
    }

    std::string StatusSignature(const std::string& shot) {
        return desktop->RegionSignature(shot, kStatusX, kStatusY, kStatusW, kStatusH);
    }

    // Dismisses a message box with this title other than the main window.
    void DismissBox(const std::string& title, const std::string& stage, const std::string& key) {
        const std::string box = desktop->WaitForWindow(title, kWindowMs, {mainWindow});
        ASSERT_FALSE(box.empty()) << "no box at " << stage;
        Shot(stage);
        ASSERT_TRUE(desktop->Key(box, key));
        ASSERT_TRUE(desktop->WaitForNoWindow(title, kWindowMs, {mainWindow}));
    }

    cardsim::CardSimulator sim;
    VirtualDisplay display;
    std::unique_ptr<Desktop> desktop;
    std::string mainWindow;
    std::string programCopy;
};

TEST_F(AppSystem, HelpPrintsTheVersionAndEnds) {
    struct Case {
        std::vector<std::string> arguments;
    };
    for (const Case& c : {Case{{"-h"}}, Case{{"-log", "-h"}}, Case{{"-h", "-log"}}}) {
        DesktopProgram program;
        ASSERT_TRUE(StartProgram(program, c.arguments));
        int status = -1;
        ASSERT_TRUE(program.WaitForExit(kWindowMs, &status));
        EXPECT_EQ(program.Output(), kVersionLine) << c.arguments[0];
        EXPECT_TRUE(desktop->Windows(kMainTitle).empty());
    }
    // Neither the lock nor the standby script were touched.
    std::ifstream script(sim.Root() + "/etc/acpi/suspend2ram.sh");
    std::string first;
    std::getline(script, first);
    std::getline(script, first);
    EXPECT_EQ(first, "echo standby");
}

// What the package's installation runs as root: the script is patched, no
// window opens, and a second run finds it patched.
TEST_F(AppSystem, PatchingTheStandbyScriptAloneOpensNoWindow) {
    for (int run = 0; run < 2; ++run) {
        DesktopProgram program;
        ASSERT_TRUE(StartProgram(program, {"--patch-standby-script"}));
        int status = -1;
        ASSERT_TRUE(program.WaitForExit(kWindowMs, &status));
        EXPECT_EQ(status, 0) << program.Output();
        EXPECT_TRUE(desktop->Windows(kMainTitle).empty());
    }
    std::ifstream script(sim.Root() + "/etc/acpi/suspend2ram.sh");
    std::string first, second, third;
    std::getline(script, first);
    std::getline(script, second);
    std::getline(script, third);
    EXPECT_EQ(first, "#!/bin/sh");
    EXPECT_NE(second.find("kill -s PWR"), std::string::npos) << second;
    EXPECT_EQ(third, "echo standby");
}

TEST_F(AppSystem, LogHidesOptionsTheWindowLibraryDoesNotKnow) {
    {
        DesktopProgram program;
        ASSERT_TRUE(StartProgram(program, {"--no-such-option"}));
        int status = -1;
        ASSERT_TRUE(program.WaitForExit(kWindowMs, &status));
        EXPECT_TRUE(desktop->Windows(kMainTitle).empty());
        EXPECT_EQ(program.Output().find("Patching"), std::string::npos);
    }
    DesktopProgram program;
    ASSERT_TRUE(StartProgram(program, {"-log", "--no-such-option"}));
    mainWindow = desktop->WaitForWindow(kMainTitle, kWindowMs);
    ASSERT_FALSE(mainWindow.empty()) << program.Output();
    EXPECT_TRUE(program.WaitForOutput("Patching the standby script was successful!", kStateMs));
    std::ifstream patched(sim.Root() + "/etc/acpi/suspend2ram.sh");
    const std::string script((std::istreambuf_iterator<char>(patched)),
                             std::istreambuf_iterator<char>());
    // The first line, then the line that signals the program, then the old rest.
    const size_t secondLine = script.find('\n') + 1;
    const size_t thirdLine = script.find('\n', secondLine) + 1;
    EXPECT_EQ(script.substr(0, secondLine), "#!/bin/sh\n") << script;
    EXPECT_TRUE(
        Contains(script.substr(secondLine, thirdLine - secondLine), "-C WayfarerlinkConnect"))
        << script;
    EXPECT_EQ(script.substr(thirdLine), "echo standby\n") << script;
    Shot("started");
    ASSERT_TRUE(desktop->Click(mainWindow, kCloseX, kButtonsY));
    EXPECT_TRUE(program.WaitForExit(kWindowMs));
}

TEST_F(AppSystem, WithoutLogNothingIsPrinted) {
    DesktopProgram program;
    ASSERT_TRUE(StartProgram(program, {}));
    mainWindow = desktop->WaitForWindow(kMainTitle, kWindowMs);
    ASSERT_FALSE(mainWindow.empty());
    sim.Edit([](cardsim::CardState& s) { s.sim.pinLock = false; });
    sim.Plug();
    ASSERT_TRUE(sim.WaitForCommand("AT+CPIN?", kStateMs));
    Shot("quiet");
    ASSERT_TRUE(desktop->Click(mainWindow, kCloseX, kButtonsY));
    ASSERT_TRUE(program.WaitForExit(kWindowMs));
    EXPECT_EQ(program.Output(), "");
}

// Without a runtime directory the running copy is found through a private
// directory in the temporary directory: the second start ends at once.
TEST_F(AppSystem, SecondCopyWithoutARuntimeDirectoryEndsAtOnce) {
    const std::string temporary = sim.Root() + "/tmp";
    mkdir(temporary.c_str(), 0777);
    ASSERT_EQ(chmod(temporary.c_str(), 01777), 0);
    DesktopProgram first;
    ASSERT_TRUE(StartProgram(first, {"-log"}));
    mainWindow = desktop->WaitForWindow(kMainTitle, kWindowMs);
    ASSERT_FALSE(mainWindow.empty());
    ASSERT_TRUE(first.WaitForOutput("Kt: ", kStateMs));

    DesktopProgram second;
    ASSERT_TRUE(StartProgram(second, {"-log"}));
    int status = -1;
    ASSERT_TRUE(second.WaitForExit(kWindowMs, &status));
    EXPECT_EQ(status, 0);
    EXPECT_EQ(second.Output(),
              "Wayfarerlink Connect is already running: its window was brought forward\n");
    EXPECT_EQ(desktop->Windows(kMainTitle).size(), 1u);
    EXPECT_TRUE(first.Running());
    Shot("one-copy");
    ASSERT_TRUE(desktop->Click(mainWindow, kCloseX, kButtonsY));
    EXPECT_TRUE(first.WaitForExit(kWindowMs));
}

// Copies of the program that run now, found by their executable.
int RunningCopies(const std::string& program) {
    int copies = 0;
    DIR* processes = opendir("/proc");
    if (processes == nullptr) return -1;
    while (const dirent* entry = readdir(processes)) {
        char target[PATH_MAX] = {};
        const std::string link = std::string("/proc/") + entry->d_name + "/exe";
        if (readlink(link.c_str(), target, sizeof target - 1) > 0 && program == target) ++copies;
    }
    closedir(processes);
    return copies;
}

// A second start from the desktop (any path, any working directory) finds
// the running copy through the user's runtime directory: the hidden window
// comes back, the second start ends with status 0 and one log line, and one
// copy is left.
TEST_F(AppSystem, SecondStartBringsTheRunningWindowForward) {
    const std::string runtime = sim.Root() + "/run-user";
    ASSERT_EQ(mkdir(runtime.c_str(), 0700), 0);
    std::vector<std::string> environment = Environment();
    environment.push_back("XDG_RUNTIME_DIR=" + runtime);
    DesktopProgram first;
    ASSERT_TRUE(first.Start(programCopy, {"-log"}, environment));
    mainWindow = desktop->WaitForWindow(kMainTitle, kWindowMs);
    ASSERT_FALSE(mainWindow.empty());
    ASSERT_TRUE(first.WaitForOutput("Kt: ", kStateMs));
    // Out of sight, as behind other windows or minimised.
    ASSERT_TRUE(RunTool({"/usr/bin/xdotool", "windowunmap", mainWindow}, 5000,
                        {"DISPLAY=" + display.Name()})
                    .finished);
    ASSERT_TRUE(desktop->WaitForNoWindow(kMainTitle, kWindowMs));

    DesktopProgram second;
    ASSERT_TRUE(second.Start(programCopy, {"-log"}, environment));
    int status = -1;
    ASSERT_TRUE(second.WaitForExit(kWindowMs, &status));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(second.Output(),
              "Wayfarerlink Connect is already running: its window was brought forward\n");
    EXPECT_EQ(desktop->WaitForWindow(kMainTitle, kWindowMs), mainWindow);
    EXPECT_TRUE(first.WaitForOutput("Another start: bringing the window forward", kStateMs));
    const ToolResult focus =
        RunTool({"/usr/bin/xdotool", "getwindowfocus"}, 5000, {"DISPLAY=" + display.Name()});
    EXPECT_EQ(focus.output, mainWindow + "\n");
    EXPECT_TRUE(first.Running());
    EXPECT_EQ(RunningCopies(programCopy), 1);
    Shot("brought-forward");
    ASSERT_TRUE(desktop->Click(mainWindow, kCloseX, kButtonsY));
    EXPECT_TRUE(first.WaitForExit(kWindowMs));
}

// A program that does not use the library (a stand-in for a modem prober)
// has the card's port open: the window names it in a box and its status
// line, and takes the card up once the prober lets go, without a restart.
TEST_F(AppSystem, APortHeldByAnotherProgramIsNamedAndTheCardTakenWhenFree) {
    sim.Edit([](cardsim::CardState& s) { s.sim.pinLock = false; });
    sim.Plug();
    PortProber prober;
    ASSERT_TRUE(prober.Start(sim.Root() + cardsim::CardSimulator::DevicePath(0)));
    ASSERT_EQ(prober.Line(), "opened");
    ASSERT_EQ(prober.Line(), "OK");

    DesktopProgram program;
    ASSERT_TRUE(StartProgram(program, {"-log"}));
    mainWindow = desktop->WaitForWindow(kMainTitle, kWindowMs);
    ASSERT_FALSE(mainWindow.empty());
    const std::string sentence =
        "port_prober (pid " + std::to_string(prober.Pid()) + ") has /dev/ttyHS0 open";
    ASSERT_TRUE(program.WaitForOutput("Card in use: " + sentence + "\n", kStateMs))
        << program.Output();
    DismissBox(kMainTitle, "port-held-box", "Return");
    const std::string held = Shot("port-held");

    EXPECT_EQ(prober.LetGo(), 0);
    ASSERT_TRUE(program.WaitForOutput("Kt: Device state changed to Initialized", kStateMs))
        << program.Output();
    const std::string taken = Shot("card-taken");
    EXPECT_NE(StatusSignature(held), StatusSignature(taken));
    ASSERT_TRUE(desktop->Click(mainWindow, kCloseX, kButtonsY));
    EXPECT_TRUE(program.WaitForExit(kWindowMs));
}

// One user session from start to close, on a card whose SIM asks for the PIN.
// However the program is ended other than by its Close button (kill's
// SIGTERM, logout's SIGHUP, Ctrl-C, the X server going away, SIGTERM while
// a box waits for an answer), it ends the data connection first: the card's call is stopped, vyn0
// loses its address and the default route, and resolv.conf is the host's own again.
TEST_F(AppSystem, EndedFromOutsideWhileConnectedLeavesTheHostClean) {
    if (!InsidePrivateNetwork()) return RunCurrentTestInPrivateNetwork(300);
    const std::string root = sim.Root();
    symlink("/sbin/ifconfig", (root + "/sbin/ifconfig").c_str());
    symlink("/sbin/route", (root + "/sbin/route").c_str());
    const std::string original = "nameserver 198.51.100.7\n";
    sim.Edit([](cardsim::CardState& s) {
        s.sim.pinLock = false;
        s.wan.ip = "192.0.2.10";
        s.wan.gateway = "192.0.2.1";
        s.wan.dns1 = "192.0.2.53";
        s.wan.dns2 = "192.0.2.54";
    });
    cardsim::PlugOptions withInterface;
    withInterface.tun = true;
    sim.Plug(withInterface);
    struct Case {
        const char* name;
        int signal;  // 0: the X server goes away
        bool boxOpen;
    } cases[] = {
        {"SIGTERM", SIGTERM, false},
        {"SIGHUP", SIGHUP, false},
        {"SIGINT", SIGINT, false},
        {"X server lost", 0, false},
        {"SIGTERM with a box open", SIGTERM, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (display.Name().empty()) {
            std::string error;
            ASSERT_TRUE(display.Start(&error)) << error;
            desktop = std::make_unique<Desktop>(display.Name());
        }
        DesktopProgram program;
        ASSERT_TRUE(StartProgram(program, {"-log"}));
        mainWindow = desktop->WaitForWindow(kMainTitle, kWindowMs);
        ASSERT_FALSE(mainWindow.empty()) << program.Output();
        ASSERT_TRUE(
            program.WaitForOutput("Kt: HSDPA network state changed to registered", kStateMs))
            << program.Output();
        // The button is enabled once the window has handled the registration;
        // a click before that does nothing, so it is repeated until the
        // connection starts.
        ASSERT_TRUE(WaitUntil([&] {
            return desktop->Click(mainWindow, kConnectX, kButtonsY) &&
                   program.WaitForOutput("Kt: Connection state changed to Connecting", 2000);
        })) << program.Output();
        ASSERT_TRUE(program.WaitForOutput("Kt: Connection state changed to Connected", kStateMs))
            << program.Output();
        ASSERT_TRUE(Contains(Routes(), "default dev vyn0")) << Routes();
        std::ifstream connected(root + "/etc/resolv.conf");
        ASSERT_NE(std::string(std::istreambuf_iterator<char>(connected), {}), original);

        if (c.boxOpen) {
            // Close asks first; the question stays unanswered.
            ASSERT_TRUE(desktop->Click(mainWindow, kCloseX, kButtonsY));
            ASSERT_FALSE(desktop->WaitForWindow(kMainTitle, kWindowMs, {mainWindow}).empty());
        }
        const size_t transcript = sim.TranscriptSize();
        if (c.signal != 0) {
            ASSERT_EQ(kill(program.Pid(), c.signal), 0);
        } else {
            display.Stop();
        }
        ASSERT_TRUE(program.WaitForExit(kStateMs)) << program.Output();
        EXPECT_TRUE(sim.WaitForCommand("AT_OWANCALL=1,0*", kStateMs, transcript));
        EXPECT_FALSE(Contains(InterfaceAddresses(), "inet ")) << InterfaceAddresses();
        EXPECT_FALSE(Contains(Routes(), "default")) << Routes();
        std::ifstream restored(root + "/etc/resolv.conf");
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(restored), {}), original);
        struct stat backup {};
        EXPECT_NE(lstat((root + "/etc/resolv.conf.vyn0_backup").c_str(), &backup), 0);
    }
}

TEST_F(AppSystem, SessionFromPlugToClose) {
    if (!InsidePrivateNetwork()) return RunCurrentTestInPrivateNetwork(300);
    const std::string root = sim.Root();
    symlink("/sbin/ifconfig", (root + "/sbin/ifconfig").c_str());
    symlink("/sbin/route", (root + "/sbin/route").c_str());
    sim.Edit([](cardsim::CardState& s) {
        s.wan.ip = "192.0.2.10";
        s.wan.gateway = "192.0.2.1";
        s.wan.dns1 = "192.0.2.53";
        s.wan.dns2 = "192.0.2.54";
    });

    DesktopProgram program;
    ASSERT_TRUE(StartProgram(program, {"-log"}));
    mainWindow = desktop->WaitForWindow(kMainTitle, kWindowMs);
    ASSERT_FALSE(mainWindow.empty()) << program.Output();
    const std::string notFound = StatusSignature(Shot("device-not-found"));

    // Plugging: the SIM asks for the PIN.
    cardsim::PlugOptions withInterface;
    withInterface.tun = true;
    sim.Plug(withInterface);
    ASSERT_TRUE(program.WaitForOutput("Kt: Device state changed to Initialized", kStateMs))
        << program.Output();
    std::string pin = desktop->WaitForWindow(kPinTitle, kWindowMs);
    ASSERT_FALSE(pin.empty()) << program.Output();
    Shot("pin-dialog");

    // A wrong PIN: the failure box, then a new dialog.
    ASSERT_TRUE(desktop->Type(pin, "9999"));
    ASSERT_TRUE(desktop->Click(pin, kPinOkX, kPinOkY));
    ASSERT_TRUE(sim.WaitForCommand("AT+CPIN=*", kStateMs));
    DismissBox(kMainTitle, "wrong-pin-box", "Return");
    // A new dialog, not the one that just closed.
    pin = desktop->WaitForWindow(kPinTitle, kWindowMs, {pin});
    ASSERT_FALSE(pin.empty());
    Shot("pin-dialog-again");
    EXPECT_EQ(sim.Snapshot().sim.pinAttempts, 2);

    // The right PIN: registered with the technology and the signal.
    ASSERT_TRUE(desktop->Type(pin, "1234"));
    ASSERT_TRUE(desktop->Click(pin, kPinOkX, kPinOkY));
    ASSERT_TRUE(desktop->WaitForNoWindow(kPinTitle, kWindowMs));
    ASSERT_TRUE(
        program.WaitForOutput("Kt: Packet switched network state changed to Registered", kStateMs))
        << program.Output();
    EXPECT_TRUE(sim.Snapshot().sim.unlocked);
    ASSERT_TRUE(program.WaitForOutput("Kt: HSDPA network state changed to registered", kStateMs));
    const std::string registered = StatusSignature(Shot("registered"));
    EXPECT_NE(registered, notFound) << "the status line did not change";

    // Connect: vyn0 gets the address and the default route.
    const size_t beforeConnect = program.OutputSize();
    ASSERT_TRUE(desktop->Click(mainWindow, kConnectX, kButtonsY));
    ASSERT_TRUE(
        program.WaitForOutput("Kt: Connection state changed to Connected", kStateMs, beforeConnect))
        << program.Output();
    EXPECT_TRUE(Contains(InterfaceAddresses(), "inet 192.0.2.10/32")) << InterfaceAddresses();
    EXPECT_TRUE(Contains(Routes(), "default dev vyn0")) << Routes();
    const std::string connected = StatusSignature(Shot("connected"));
    EXPECT_NE(connected, registered);

    // Disconnect undoes it.
    size_t mark = program.OutputSize();
    ASSERT_TRUE(desktop->Click(mainWindow, kConnectX, kButtonsY));
    ASSERT_TRUE(
        program.WaitForOutput("Kt: Connection state changed to Disconnected", kStateMs, mark));
    EXPECT_FALSE(Contains(InterfaceAddresses(), "inet ")) << InterfaceAddresses();
    EXPECT_FALSE(Contains(Routes(), "default")) << Routes();
    Shot("disconnected");

    // Settings: Save stores the APN in the card.
    ASSERT_TRUE(desktop->Click(mainWindow, kSettingsX, kButtonsY));
    const std::string settings = desktop->WaitForWindow(kSettingsTitle, kWindowMs);
    ASSERT_FALSE(settings.empty());
    Shot("settings-connection");
    ASSERT_TRUE(desktop->Click(settings, kApnX, kApnY));
    ASSERT_TRUE(desktop->Key(settings, "ctrl+a"));
    ASSERT_TRUE(desktop->Type(settings, "web.example"));
    ASSERT_TRUE(desktop->Click(settings, kSaveX, kSaveY));
    DismissBox(kSuccessTitle, "apn-stored", "Return");
    EXPECT_EQ(sim.Snapshot().contexts[1].apn, "web.example");

    // Query lists the card's networks.
    ASSERT_TRUE(desktop->Click(settings, kNetworkTabX, kNetworkTabY));
    int dialogX = 0, dialogY = 0;
    ASSERT_TRUE(desktop->Origin(settings, &dialogX, &dialogY));
    auto listSignature = [&](const std::string& shot) {
        return desktop->RegionSignature(shot, dialogX + kListX, dialogY + kListY, kListW, kListH);
    };
    const std::string emptyList = listSignature(Shot("settings-network"));
    size_t transcript = sim.TranscriptSize();
    ASSERT_TRUE(desktop->Click(settings, kQueryX, kQueryY));
    ASSERT_TRUE(sim.WaitForCommand("AT+COPS=?", kStateMs, transcript));
    // The rows (operator, "3G"/"2G", "Available"/"Current"/"Forbidden") are
    // shown once the scan has returned; the screenshot keeps them.
    ASSERT_TRUE(WaitUntil([&] { return listSignature(Shot("networks-listed")) != emptyList; }))
        << "the list stayed empty";

    // Select the second network (3G) and then go back to automatic.
    ASSERT_TRUE(desktop->Click(settings, kRowX, kSecondRowY));
    transcript = sim.TranscriptSize();
    ASSERT_TRUE(desktop->Click(settings, kSelectX, kQueryY));
    ASSERT_TRUE(sim.WaitForCommand("AT+COPS=1,2,\"26202\",2", kStateMs, transcript));
    DismissBox(kSuccessTitle, "network-selected", "Return");
    transcript = sim.TranscriptSize();
    ASSERT_TRUE(desktop->Click(settings, kAutomaticX, kQueryY));
    ASSERT_TRUE(sim.WaitForCommand("AT+COPS=0", kStateMs, transcript));
    DismissBox(kSuccessTitle, "automatic-selection", "Return");
    ASSERT_TRUE(desktop->Click(settings, kSettingsCloseX, kSettingsCloseY));
    ASSERT_TRUE(desktop->WaitForNoWindow(kSettingsTitle, kWindowMs));
    ASSERT_TRUE(program.WaitForOutput("Kt: Packet switched network state changed to Registered",
                                      kStateMs, mark));

    // The power signal while connected disconnects without a box.
    mark = program.OutputSize();
    ASSERT_TRUE(desktop->Click(mainWindow, kConnectX, kButtonsY));
    ASSERT_TRUE(program.WaitForOutput("Kt: Connection state changed to Connected", kStateMs, mark));
    mark = program.OutputSize();
    ASSERT_EQ(kill(program.Pid(), SIGPWR), 0);
    ASSERT_TRUE(
        program.WaitForOutput("Kt: Connection state changed to Disconnected", kStateMs, mark));
    // The window's decision once the connection has ended: any box about it
    // would have been opened before.
    ASSERT_TRUE(WaitForDecisionOnTheEnd(program, kSleepDecision, mark)) << program.Output();
    EXPECT_EQ(desktop->Windows(kMainTitle).size(), 1u) << "a box appeared";
    EXPECT_FALSE(Contains(Routes(), "default")) << Routes();
    Shot("standby-disconnected");

    // Close while connected asks first; "No" keeps the connection.
    mark = program.OutputSize();
    ASSERT_TRUE(desktop->Click(mainWindow, kConnectX, kButtonsY));
    ASSERT_TRUE(program.WaitForOutput("Kt: Connection state changed to Connected", kStateMs, mark));
    ASSERT_TRUE(desktop->Click(mainWindow, kCloseX, kButtonsY));
    DismissBox(kMainTitle, "close-asks", "Escape");
    EXPECT_TRUE(program.Running());
    EXPECT_TRUE(Contains(Routes(), "default dev vyn0")) << Routes();
    ASSERT_TRUE(desktop->Click(mainWindow, kCloseX, kButtonsY));
    DismissBox(kMainTitle, "close-asks-again", "Return");
    int status = -1;
    ASSERT_TRUE(program.WaitForExit(kStateMs, &status)) << program.Output();
    EXPECT_FALSE(Contains(Routes(), "default")) << Routes();
    EXPECT_TRUE(sim.WaitForCommand("AT_OWANCALL=1,0*", kStateMs));
}

// logind announces sleep: the window ends the connection (interface down,
// name servers back) before it lets go of its inhibitor, and takes a new
// one after wake-up.
TEST_F(AppSystem, SleepAnnouncedByLogindEndsTheConnectionFirst) {
    if (!InsidePrivateNetwork()) return RunCurrentTestInPrivateNetwork(300);
    const std::string root = sim.Root();
    symlink("/sbin/ifconfig", (root + "/sbin/ifconfig").c_str());
    symlink("/sbin/route", (root + "/sbin/route").c_str());
    sim.Edit([](cardsim::CardState& s) {
        s.sim.pinLock = false;
        s.wan.ip = "192.0.2.10";
        s.wan.gateway = "192.0.2.1";
        s.wan.dns1 = "192.0.2.53";
        s.wan.dns2 = "192.0.2.54";
    });
    PrivateSystemBus bus(root + "/bus");
    std::string error;
    ASSERT_TRUE(bus.StartInScratch(&error)) << error;
    LogindStandIn logind;
    ASSERT_TRUE(logind.Start(&error)) << error;
    const auto resolvConf = [&] {
        std::ifstream in(root + "/etc/resolv.conf");
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    logind.SetProbe(
        [&] { return InterfaceAddresses() + "--\n" + Routes() + "--\n" + resolvConf(); });

    DesktopProgram program;
    std::vector<std::string> environment = Environment();
    environment.push_back(std::string("DBUS_SYSTEM_BUS_ADDRESS=") +
                          getenv("DBUS_SYSTEM_BUS_ADDRESS"));
    ASSERT_TRUE(program.Start(programCopy, {"-log"}, environment));
    mainWindow = desktop->WaitForWindow(kMainTitle, kWindowMs);
    ASSERT_FALSE(mainWindow.empty()) << program.Output();
    ASSERT_TRUE(logind.WaitForTaken(1, std::chrono::milliseconds(kStateMs))) << program.Output();
    cardsim::PlugOptions withInterface;
    withInterface.tun = true;
    sim.Plug(withInterface);
    ASSERT_TRUE(
        program.WaitForOutput("Kt: Packet switched network state changed to Registered", kStateMs))
        << program.Output();
    // The window enables Connect once the registration has reached it.
    ASSERT_TRUE(program.WaitForOutput("Kt: HSDPA network state changed to registered", kStateMs));
    size_t mark = program.OutputSize();
    ASSERT_TRUE(desktop->Click(mainWindow, kConnectX, kButtonsY));
    ASSERT_TRUE(program.WaitForOutput("Kt: Connection state changed to Connected", kStateMs, mark))
        << program.Output();
    ASSERT_TRUE(Contains(Routes(), "default dev vyn0")) << Routes();

    mark = program.OutputSize();
    logind.EmitPrepareForSleep(true);
    ASSERT_TRUE(logind.WaitForClosed(1, std::chrono::milliseconds(kStateMs))) << program.Output();
    const std::string atClose = logind.ProbesAtClose().front();
    EXPECT_FALSE(Contains(atClose, "inet ")) << atClose;
    EXPECT_FALSE(Contains(atClose, "default")) << atClose;
    EXPECT_TRUE(Contains(atClose, "--\nnameserver 198.51.100.7\n")) << atClose;
    EXPECT_TRUE(
        program.WaitForOutput("Kt: Connection state changed to Disconnected", kStateMs, mark));
    ASSERT_TRUE(WaitForDecisionOnTheEnd(program, kSleepDecision, mark)) << program.Output();
    EXPECT_EQ(desktop->Windows(kMainTitle).size(), 1u) << "a box appeared";

    logind.EmitPrepareForSleep(false);
    EXPECT_TRUE(logind.WaitForTaken(2, std::chrono::milliseconds(kStateMs))) << program.Output();
    EXPECT_EQ(logind.Open(), 1);
    unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
}

// ---- Credentials, APN suggestions, details, reconnecting, roaming ----------

const char* const kDetailsTitle = "^Connection details$";
const char* const kSuggestionsTitle = "^APN suggestions$";
// The settings dialog's Suggest button.
constexpr int kSuggestX = kPageX + 95, kSuggestY = kPageY + 69;
const std::string kDocScreens = std::string(KITE_TEST_SOURCE_DIR) + "/doc/screenshots";

class AppSystemConnection : public AppSystem {
  protected:
    void SetUp() override {
        AppSystem::SetUp();
        if (IsSkipped()) return;
        const std::string root = sim.Root();
        mkdir((root + "/.config").c_str(), 0700);
        mkdir((root + "/.config/wayfarerlink-connect").c_str(), 0700);
        sim.Edit([](cardsim::CardState& s) {
            s.sim.pinLock = false;
            s.wan.ip = "192.0.2.10";
            s.wan.gateway = "192.0.2.1";
            s.wan.dns1 = "192.0.2.53";
            s.wan.dns2 = "192.0.2.54";
        });
    }

    // The settings file as the program finds it ($HOME/.config without
    // XDG_CONFIG_HOME).
    void WriteSettings(const std::string& text) {
        std::ofstream(sim.Root() + "/.config/wayfarerlink-connect/connection.conf")
            << "[Connection]\n"
            << text;
    }

    // Recording stand-ins for ifconfig and route: connecting works without
    // root and without touching the host.
    void UseStandIns() {
        for (const char* name : {"ifconfig", "route"}) {
            const std::string path = sim.Root() + "/sbin/" + name;
            std::ofstream(path) << "#!/bin/sh\nexit 0\n";
            chmod(path.c_str(), 0755);
        }
    }

    void UseRealInterface() {
        symlink("/sbin/ifconfig", (sim.Root() + "/sbin/ifconfig").c_str());
        symlink("/sbin/route", (sim.Root() + "/sbin/route").c_str());
    }

    // Starts the program with -log on a plugged card and waits until it is
    // registered.
    void StartRegistered(DesktopProgram& program, bool tun = false) {
        ASSERT_TRUE(StartProgram(program, {"-log"}));
        mainWindow = desktop->WaitForWindow(kMainTitle, kWindowMs);
        ASSERT_FALSE(mainWindow.empty()) << program.Output();
        const std::string disabled = ConnectButtonSignature(Shot("connect-disabled"));
        cardsim::PlugOptions options;
        options.tun = tun;
        sim.Plug(options);
        ASSERT_TRUE(program.WaitForOutput("Kt: Packet switched network state changed to Registered",
                                          kStateMs))
            << program.Output();
        ASSERT_TRUE(sim.WaitForCommand("AT+CGDCONT?", kStateMs));
        // The button is usable once the window has seen the registration.
        ASSERT_TRUE(
            WaitUntil([&] { return ConnectButtonSignature(Shot("connect-enabled")) != disabled; }));
    }

    std::string ConnectButtonSignature(const std::string& shot) {
        return desktop->RegionSignature(shot, kConnectX - 40, kButtonsY - 8, 80, 16);
    }

    // The screen for this stage; with KITE_DOC_SCREENSHOTS set it also
    // becomes the README's picture in doc/screenshots/.
    void DocShot(const std::string& stage, const std::string& docName) {
        const std::string shot = Shot(stage);
        if (!getenv("KITE_DOC_SCREENSHOTS")) return;
        std::ifstream in(shot, std::ios::binary);
        std::ofstream(kDocScreens + "/" + docName, std::ios::binary) << in.rdbuf();
    }

    void CloseConnected(DesktopProgram& program) {
        ASSERT_TRUE(desktop->Click(mainWindow, kCloseX, kButtonsY));
        DismissBox(kMainTitle, "close-asks", "Return");
        EXPECT_TRUE(program.WaitForExit(kStateMs)) << program.Output();
    }
};

TEST_F(AppSystemConnection, CredentialsReachTheCardAndThePasswordIsNeverLogged) {
    UseStandIns();
    WriteSettings("User=alice\nPassword=s3cret\n");
    DesktopProgram program;
    StartRegistered(program);
    const size_t mark = program.OutputSize();
    ASSERT_TRUE(desktop->Click(mainWindow, kConnectX, kButtonsY));
    ASSERT_TRUE(sim.WaitForCommand("AT$QCPDPP=1,1,s3cret,alice", kStateMs));
    ASSERT_TRUE(program.WaitForOutput("Kt: Connection state changed to Connected", kStateMs, mark))
        << program.Output();
    EXPECT_TRUE(Contains(program.Output(), "AT$QCPDPP=1,1,<password>,alice")) << program.Output();
    EXPECT_FALSE(Contains(program.Output(), "s3cret")) << "the password was logged";
    CloseConnected(program);
}

TEST_F(AppSystemConnection, SettingsOfferTheProvidersApnsForTheSimsNetwork) {
    // The SIM's IMSI 262019876543210: home network 262 01. Another network
    // of the same country comes first in the file.
    const std::string database = sim.Root() + "/usr/share/mobile-broadband-provider-info";
    mkdir((sim.Root() + "/usr").c_str(), 0755);
    mkdir((sim.Root() + "/usr/share").c_str(), 0755);
    mkdir(database.c_str(), 0755);
    std::ofstream(database + "/serviceproviders.xml")
        << R"(<serviceproviders><country code="de">)"
        << R"(<provider><name>Other</name><gsm><network-id mcc="262" mnc="02"/>)"
        << R"(<apn value="other.example"/></gsm></provider>)"
        << R"(<provider><name>Home</name><gsm><network-id mcc="262" mnc="01"/>)"
        << R"(<apn value="home.web.example"/><apn value="home.fast.example"/></gsm></provider>)"
        << R"(</country></serviceproviders>)";

    DesktopProgram program;
    StartRegistered(program);
    ASSERT_TRUE(desktop->Click(mainWindow, kSettingsX, kButtonsY));
    const std::string settings = desktop->WaitForWindow(kSettingsTitle, kWindowMs);
    ASSERT_FALSE(settings.empty());
    DocShot("settings-credentials", "settings-connection.png");
    ASSERT_TRUE(desktop->Click(settings, kSuggestX, kSuggestY));
    const std::string list = desktop->WaitForWindow(kSuggestionsTitle, kWindowMs);
    ASSERT_FALSE(list.empty()) << program.Output();
    DocShot("apn-suggestions", "apn-suggestions.png");
    // The first row is selected; Return picks it. Save stores it in the card.
    ASSERT_TRUE(desktop->Key(list, "Return"));
    ASSERT_TRUE(desktop->WaitForNoWindow(kSuggestionsTitle, kWindowMs));
    ASSERT_TRUE(desktop->Click(settings, kSaveX, kSaveY));
    DismissBox(kSuccessTitle, "suggested-apn-stored", "Return");
    EXPECT_EQ(sim.Snapshot().contexts[1].apn, "home.web.example");

    ASSERT_TRUE(desktop->Click(settings, kSettingsCloseX, kSettingsCloseY));
    ASSERT_TRUE(desktop->WaitForNoWindow(kSettingsTitle, kWindowMs));
    ASSERT_TRUE(desktop->Click(mainWindow, kCloseX, kButtonsY));
    EXPECT_TRUE(program.WaitForExit(kStateMs));
}

TEST_F(AppSystemConnection, DetailsCountTheTrafficThroughTheInterface) {
    if (!InsidePrivateNetwork()) return RunCurrentTestInPrivateNetwork(300);
    UseRealInterface();
    DesktopProgram program;
    StartRegistered(program, true);
    ASSERT_TRUE(desktop->Click(mainWindow, kConnectX, kButtonsY));
    ASSERT_TRUE(program.WaitForOutput("Kt: Connection state changed to Connected", kStateMs))
        << program.Output();
    // The right-click menu leads to the details; so does its shortcut.
    ASSERT_TRUE(desktop->Click(mainWindow, 200, 40, 3));
    DocShot("context-menu", "context-menu.png");
    ASSERT_TRUE(desktop->Key(mainWindow, "Escape"));
    ASSERT_TRUE(desktop->Key(mainWindow, "ctrl+d"));
    const std::string details = desktop->WaitForWindow(kDetailsTitle, kWindowMs);
    ASSERT_FALSE(details.empty()) << program.Output();
    int x = 0, y = 0;
    ASSERT_TRUE(desktop->Origin(details, &x, &y));
    auto figures = [&](const std::string& shot) {
        return desktop->RegionSignature(shot, x, y, 280, 240);
    };
    auto graph = [&](const std::string& shot) {
        return desktop->RegionSignature(shot, x + 12, y + 276, 238, 86);
    };
    const std::string before = Shot("details-before");
    // The simulated network answers pings through vyn0; the counters and the
    // graph move.
    auto ping = [] {
        return RunTool({"/bin/ping", "-n", "-c", "8", "-i", "0.25", "-W", "2", "192.0.2.1"}, 15000)
            .status;
    };
    ASSERT_EQ(ping(), 0);
    ASSERT_GE(sim.EchoesAnswered(), 8);
    ASSERT_TRUE(WaitUntil([&] { return figures(Shot("details-counting")) != figures(before); }))
        << "the figures did not change";
    ASSERT_EQ(ping(), 0);
    ASSERT_TRUE(WaitUntil([&] { return graph(Shot("details-graph")) != graph(before); }))
        << "the graph stayed empty";
    DocShot("details", "details.png");
    ASSERT_TRUE(desktop->Key(details, "Escape"));
    ASSERT_TRUE(desktop->WaitForNoWindow(kDetailsTitle, kWindowMs));
    CloseConnected(program);
}

TEST_F(AppSystemConnection, DroppedCallIsMadeAgainAfterTheFirstWait) {
    UseStandIns();
    WriteSettings("ReconnectAutomatically=1\n");
    DesktopProgram program;
    StartRegistered(program);
    ASSERT_TRUE(desktop->Click(mainWindow, kConnectX, kButtonsY));
    ASSERT_TRUE(program.WaitForOutput("Kt: Connection state changed to Connected", kStateMs));
    size_t mark = program.OutputSize();
    sim.DropWanCall();
    ASSERT_TRUE(program.WaitForOutput("Reconnecting in 1 s", kStateMs, mark)) << program.Output();
    Shot("reconnecting");
    ASSERT_TRUE(program.WaitForOutput("Kt: Connection state changed to Connected", kStateMs, mark))
        << program.Output();

    // Attempts the card refuses wait longer each time; Disconnect during a
    // wait ends the reconnecting.
    sim.Script("AT_OWANCALL=1,1,1", {}, "ERROR");
    mark = program.OutputSize();
    sim.DropWanCall();
    ASSERT_TRUE(program.WaitForOutput("Reconnecting in 4 s", 30000, mark)) << program.Output();
    DocShot("reconnect-wait", "reconnecting.png");
    ASSERT_TRUE(desktop->Click(mainWindow, kConnectX, kButtonsY));
    ASSERT_TRUE(
        program.WaitForOutput("Policy: no reconnect (the user disconnected)", kStateMs, mark))
        << program.Output();
    ASSERT_TRUE(program.WaitForOutput("Reconnecting stopped", kStateMs, mark)) << program.Output();
    const size_t stopped = program.Output().find("Reconnecting stopped", mark);
    const int attempts = sim.CountCommands("AT_OWANCALL=1,1,1");
    ASSERT_TRUE(desktop->Click(mainWindow, kCloseX, kButtonsY));
    EXPECT_TRUE(program.WaitForExit(kStateMs));
    // Nothing was attempted from the decision to the program's end.
    EXPECT_FALSE(Contains(program.Output().substr(stopped), "Policy: connect now"))
        << program.Output();
    EXPECT_EQ(sim.CountCommands("AT_OWANCALL=1,1,1"), attempts);
}

TEST_F(AppSystemConnection, RoamingAsksFirstAndBlocksReconnecting) {
    UseStandIns();
    WriteSettings("ReconnectAutomatically=1\n");
    sim.Edit([](cardsim::CardState& s) { s.network.roaming = true; });
    DesktopProgram program;
    StartRegistered(program);
    ASSERT_TRUE(program.WaitForOutput(
        "Kt: Packet switched network state changed to RegisteredRoaming", kStateMs))
        << program.Output();

    // No: nothing is sent.
    ASSERT_TRUE(desktop->Click(mainWindow, kConnectX, kButtonsY));
    const std::string question = desktop->WaitForWindow(kMainTitle, kWindowMs, {mainWindow});
    ASSERT_FALSE(question.empty());
    DocShot("roaming-question", "roaming-question.png");
    ASSERT_TRUE(desktop->Key(question, "Escape"));
    ASSERT_TRUE(desktop->WaitForNoWindow(kMainTitle, kWindowMs, {mainWindow}));
    EXPECT_EQ(sim.CountCommands("AT_OWANCALL=1,1,1"), 0);

    // Yes connects; a dropped call is not made again while roaming.
    ASSERT_TRUE(desktop->Click(mainWindow, kConnectX, kButtonsY));
    DismissBox(kMainTitle, "roaming-yes", "Return");
    ASSERT_TRUE(program.WaitForOutput("Kt: Connection state changed to Connected", kStateMs));
    const size_t mark = program.OutputSize();
    sim.DropWanCall();
    ASSERT_TRUE(program.WaitForOutput("Policy: no reconnect (roaming)", kStateMs, mark))
        << program.Output();
    ASSERT_TRUE(desktop->Click(mainWindow, kCloseX, kButtonsY));
    EXPECT_TRUE(program.WaitForExit(kStateMs));
    EXPECT_FALSE(Contains(program.Output().substr(mark), "Reconnecting in")) << program.Output();
}

}  // namespace
