// SPDX-License-Identifier: GPL-2.0-or-later
// Entry of the application tests. The window tests need a real X server:
// the first of them starts a private Xvfb (display chosen by Xvfb itself,
// so parallel runs never collide) and a wx application on it; tests that
// need no display never pay for either. Without Xvfb the window tests skip
// and the rest still run.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <wx/app.h>
#include <wx/debug.h>
#include <wx/init.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/sarvo_app.h"
#include "tests/app/app_test_support.h"

namespace {

int savedArgc = 0;
char** savedArgv = nullptr;
std::string guiUnavailableReason;

class XvfbServer {
  public:
    ~XvfbServer() { Stop(); }

    // Returns the display name (":N") or "" on failure.
    std::string Start() {
        int fds[2];
        if (pipe(fds) != 0) return "";
        pid = fork();
        if (pid < 0) return "";
        if (pid == 0) {
            // Xvfb goes when the test program goes, even after a crash.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            close(fds[0]);
            const int devNull = open("/dev/null", O_WRONLY);
            if (devNull >= 0) dup2(devNull, STDERR_FILENO);
            const std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "800x600x24",
                   "-nolisten", "tcp", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        std::string number;
        pollfd ready = {fds[0], POLLIN, 0};
        while (poll(&ready, 1, 10000) > 0) {
            char c;
            if (read(fds[0], &c, 1) != 1 || c == '\n') break;
            number += c;
        }
        close(fds[0]);
        if (number.empty()) {
            Stop();
            return "";
        }
        return ":" + number;
    }

    void Stop() {
        if (pid <= 0) return;
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        pid = -1;
    }

  private:
    pid_t pid = -1;
};

XvfbServer server;
bool guiTried = false;
bool guiStarted = false;

// A failed wx assertion would open a modal box and wait for a person; in
// the tests it is a failure of the running case instead.
void FailOnAssert(const wxString& file, int line, const wxString& function,
                  const wxString& condition, const wxString& message) {
    ADD_FAILURE_AT(file.utf8_str(), line)
        << "wx assertion failed in " << function << ": " << condition << " " << message;
}

// The application the window tests run in: a SarvoApp without the
// program's start-up, so each test builds exactly the windows it needs.
class TestApp : public SarvoApp {
  public:
    bool OnInit() override {
        SetExitOnFrameDelete(false);
        return true;
    }
    int OnExit() override { return 0; }
};

bool StartGui() {
    const std::string display = server.Start();
    if (display.empty()) {
        guiUnavailableReason = "no X server: Xvfb could not be started";
        return false;
    }
    setenv("DISPLAY", display.c_str(), 1);
    setenv("GDK_BACKEND", "x11", 1);
    setenv("NO_AT_BRIDGE", "1", 1);
    unsetenv("WAYLAND_DISPLAY");

    wxSetAssertHandler(&FailOnAssert);
    wxApp::SetInstance(new TestApp);
    if (!wxEntryStart(savedArgc, savedArgv)) {
        guiUnavailableReason = "no X server: the window library could not start on " + display;
        return false;
    }
    guiStarted = true;
    if (!wxTheApp->CallOnInit()) {
        guiUnavailableReason = "the test application did not start";
        return false;
    }
    return true;
}

}  // namespace

bool GuiAvailable() {
    static bool available = false;
    if (!guiTried) {
        guiTried = true;
        available = StartGui();
    }
    return available;
}

std::string GuiUnavailableReason() {
    return guiUnavailableReason;
}

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    savedArgc = argc;
    savedArgv = argv;
    const int status = RUN_ALL_TESTS();
    if (guiStarted) wxEntryCleanup();
    server.Stop();
    return status;
}
