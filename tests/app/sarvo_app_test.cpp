// SPDX-License-Identifier: GPL-2.0-or-later
// The application's start-up steps, run in-process on the test
// application with a chosen command line.
#include "app/sarvo_app.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <thread>

#include "app/app_events.h"
#include "app/frame_main.h"
#include "app/single_instance.h"
#include "app/startup_options.h"
#include "kite/frame/log.h"
#include "tests/app/app_test_support.h"

namespace {

using testing::_;
using testing::Invoke;
using testing::Return;

// Gives each test a fresh temporary root holding the program file and an unpatched standby script,
// points KITE_ROOT and XDG_RUNTIME_DIR at it, and keeps the test application's own arguments and
// runtime directory to put back afterwards.
class SarvoAppTest : public AppTest {
  protected:
    void SetUp() override {
        AppTest::SetUp();
        if (IsSkipped()) return;
        char pattern[] = "/tmp/app_start_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        // The program file, as started.
        program = root + "/WayfarerlinkConnect";
        std::ofstream(program) << "program";
        mkdir((root + "/etc").c_str(), 0755);
        mkdir((root + "/etc/acpi").c_str(), 0755);
        // The script's second line is sync; ScriptPatched treats any other second line as start-up
        // having rewritten it.
        script = root + "/etc/acpi/suspend2ram.sh";
        std::ofstream(script) << "#!/bin/sh\nsync\n";
        setenv("KITE_ROOT", root.c_str(), 1);
        // The single running copy's lock and socket: this test's own.
        const char* runtime = getenv("XDG_RUNTIME_DIR");
        savedRuntime = runtime ? runtime : "";
        // The root is made accessible to its owner only before it becomes the runtime directory,
        // where the single-instance lock and socket are created.
        chmod(root.c_str(), 0700);
        setenv("XDG_RUNTIME_DIR", root.c_str(), 1);
        for (const wxString& a : app->argv.GetArguments())
            savedArguments.push_back(a.ToStdString());
    }

    // Power forwarding stops first, so a signal no longer reaches a fixture being torn down;
    // logging is switched off because -log turns it on for the whole process, and the root is
    // removed only after the base teardown.
    void TearDown() override {
        if (app) {
            app->StopPowerSignalForwarding();
            SetCommandLine(savedArguments);
        }
        KtSetLogging(false);
        unsetenv("KITE_ROOT");
        // An empty saved value means the variable was unset before, so it is unset again rather
        // than set to empty.
        if (savedRuntime.empty()) {
            unsetenv("XDG_RUNTIME_DIR");
        } else {
            setenv("XDG_RUNTIME_DIR", savedRuntime.c_str(), 1);
        }
        AppTest::TearDown();
        if (!root.empty()) {
            const std::string command = "rm -rf '" + root + "'";
            ASSERT_EQ(std::system(command.c_str()), 0);
        }
    }

    // Runs the real start-up with the program file and the given options.
    bool Start(std::vector<std::string> options) {
        std::vector<std::string> arguments = {program};
        arguments.insert(arguments.end(), options.begin(), options.end());
        SetCommandLine(arguments);
        // The qualified call runs SarvoApp's own start-up, not an override in the test
        // application; frame is read before Pump, so it is null when start-up made no window.
        const bool started = app->SarvoApp::OnInit();
        frame = app->Frame();
        Pump();
        return started;
    }

    void SetCommandLine(std::vector<std::string> arguments) {
        std::vector<char*> pointers;
        // pointers refer into arguments, which lives until this call returns; the trailing nullptr
        // follows argv's convention and is not counted in argc.
        for (std::string& a : arguments) pointers.push_back(a.data());
        pointers.push_back(nullptr);
        app->argc = static_cast<int>(arguments.size());
        app->argv.Init(app->argc, pointers.data());
    }

    // A missing script, or one with a single line, also gives an empty second line, which counts
    // as patched.
    bool ScriptPatched() const {
        std::ifstream in(script);
        std::string first, second;
        std::getline(in, first);
        std::getline(in, second);
        return second != "sync";
    }

    std::string root, program, script, savedRuntime;
    std::vector<std::string> savedArguments;
};

TEST_F(SarvoAppTest, StartsWindowThenLibraryThenPowerSignal) {
    bool windowShownFirst = false;
    // The expectation records, at the moment Initialize is called, whether the window is already
    // shown; after start-up a SIGPWR must give exactly one EVT_STANDBY, polled for up to 500
    // rounds of 5 ms.
    EXPECT_CALL(library, Initialize(_, _)).WillOnce(Invoke([&](KtEventCallback, KtErrorCallback) {
        windowShownFirst = app->Frame() && app->Frame()->IsShown();
        return KtSuccess;
    }));
    ASSERT_TRUE(Start({}));
    EXPECT_TRUE(windowShownFirst);
    EXPECT_TRUE(ScriptPatched());
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->GetTitle(), "Wayfarerlink Connect");
    EXPECT_FALSE(KtIsLogging());
    EXPECT_TRUE(boxes.empty());

    AppEventRecorder recorder;
    ASSERT_EQ(raise(SIGPWR), 0);
    for (int i = 0; i < 500 && recorder.seen.empty(); ++i) {
        Pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(recorder.Types(), std::vector<wxEventType>{EVT_STANDBY});
}

// A failing Initialize still lets OnInit return true: the error goes to one box with no parent,
// and the window stays until the main loop ends.
TEST_F(SarvoAppTest, LibraryFailureIsShownAndEndsTheProgram) {
    EXPECT_CALL(library, Initialize(_, _)).WillOnce(Return(KtResultFromErrno(11)));
    EXPECT_TRUE(Start({}));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "GSM library could not be initialized!\n(Error code: 0x8007000b)");
    EXPECT_EQ(boxes[0].caption, "Wayfarerlink Connect");
    EXPECT_EQ(boxes[0].style, 0x204);
    EXPECT_EQ(boxes[0].parent, nullptr);
    EXPECT_NE(frame, nullptr);  // shown before; the end of the main loop ends it
}

// The library's start may wait long on the system bus (a name-service
// owner that does not answer): the window is up before it returns.
TEST_F(SarvoAppTest, TheWindowIsUpBeforeTheLibraryHasStarted) {
    std::mutex lock;
    std::condition_variable changed;
    bool released = false;
    bool startReturned = false;
    bool windowUpFirst = false;
    // The library start blocks until the test thread, after OnInit has returned, sets both flags
    // under the lock; the flag it then reads tells whether OnInit finished before the start got
    // its answer.
    EXPECT_CALL(library, Initialize(_, _)).WillOnce(Invoke([&](KtEventCallback, KtErrorCallback) {
        std::unique_lock<std::mutex> guard(lock);
        // Bounded, so a start that waits for the library fails rather than hangs.
        changed.wait_for(guard, std::chrono::seconds(10), [&] { return released; });
        windowUpFirst = startReturned;
        return KtSuccess;
    }));
    SetCommandLine({program});
    ASSERT_TRUE(app->SarvoApp::OnInit());
    frame = app->Frame();
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->IsShown());
    {
        std::lock_guard<std::mutex> guard(lock);
        startReturned = true;
        released = true;
    }
    changed.notify_all();
    // A start queued on the event loop runs here, finds released already set and returns at once.
    Pump();
    EXPECT_TRUE(windowUpFirst);
    EXPECT_TRUE(boxes.empty());
}

// The program's file can be opened, and so locked, by anyone: a lock on it,
// shared or exclusive, does not keep the window from starting.
TEST_F(SarvoAppTest, ALockOnTheProgramFileDoesNotStopTheStart) {
    // The non-blocking flock must succeed, so the lock is held during the start; each round then
    // destroys and detaches the window and checks its own Initialize expectation, so the next
    // round starts with no frame.
    for (const int kind : {LOCK_SH, LOCK_EX}) {
        SCOPED_TRACE(kind == LOCK_SH ? "shared" : "exclusive");
        const int fd = open(program.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(flock(fd, kind | LOCK_NB), 0);
        EXPECT_CALL(library, Initialize(_, _)).WillOnce(Return(KtSuccess));
        EXPECT_TRUE(Start({}));
        EXPECT_NE(frame, nullptr);
        EXPECT_TRUE(boxes.empty());
        app->StopPowerSignalForwarding();
        if (frame) frame->Destroy();
        Pump();
        app->AttachFrame(nullptr);
        close(fd);
        testing::Mock::VerifyAndClearExpectations(&library);
    }
}

// The running copy lives in this process: claiming first place shows the runtime directory is the
// test root, and its socket must be readable and writable by the owner only.
TEST_F(SarvoAppTest, SecondStartBringsTheRunningCopyForwardAndEnds) {
    // The running copy: it holds the lock in the runtime directory and
    // answers on the socket beside it.
    SingleInstance running;
    ASSERT_EQ(running.Claim(), SingleInstance::Outcome::First);
    EXPECT_EQ(running.Directory(), root);
    int raised = 0;
    ASSERT_TRUE(running.Listen([&] { ++raised; }));
    struct stat socketInfo {};
    ASSERT_EQ(stat((root + "/WayfarerlinkConnect.socket").c_str(), &socketInfo), 0);
    EXPECT_EQ(socketInfo.st_mode & 0777, 0600u);

    EXPECT_CALL(library, Initialize(_, _)).Times(0);
    testing::internal::CaptureStdout();
    // With a copy running, Start returns false before the library, the window or the script patch,
    // even with -log, and the listener has counted one raise once events are pumped.
    EXPECT_FALSE(Start({"-log"}));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Wayfarerlink Connect is already running: its window was brought forward\n");
    EXPECT_EQ(raised, 1);
    EXPECT_TRUE(SarvoApp::EndedForRunningCopy());
    EXPECT_EQ(frame, nullptr);
    EXPECT_TRUE(boxes.empty());
    EXPECT_FALSE(ScriptPatched());
}

TEST_F(SarvoAppTest, VersionOptionPrintsAndEndsBeforeAnythingElse) {
    // The cases show options act in order: -h prints the version and ends at once, so logging is
    // on only when -log comes before it.
    const struct {
        std::vector<std::string> options;
        bool logging;
    } cases[] = {{{"-h"}, false}, {{"-log", "-h"}, true}, {{"-h", "-log"}, false}};
    EXPECT_CALL(library, Initialize(_, _)).Times(0);
    for (const auto& c : cases) {
        // Reset each round, since a round that turned logging on would otherwise carry it into the
        // next.
        KtSetLogging(false);
        testing::internal::CaptureStdout();
        EXPECT_FALSE(Start(c.options));
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "Wayfarerlink Connect 1.0.3.31\n");
        EXPECT_EQ(KtIsLogging(), c.logging);
        EXPECT_EQ(frame, nullptr);
        EXPECT_FALSE(ScriptPatched());
    }
}

// With -log an unknown option does not stop the start: argc ends at 1, so only the program name
// reaches the window library, and the log writes the patch message to standard output.
TEST_F(SarvoAppTest, LogOptionHidesUnknownOptionsFromTheWindowLibrary) {
    EXPECT_CALL(library, Initialize(_, _)).WillOnce(Return(KtSuccess));
    testing::internal::CaptureStdout();
    EXPECT_TRUE(Start({"--no-such-option", "-log"}));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(KtIsLogging());
    EXPECT_EQ(app->argc, 1);
    EXPECT_NE(frame, nullptr);
    EXPECT_NE(out.find("Patching the standby script was successful!\n"), std::string::npos);
}

// Without -log the unknown option ends start-up before the library, script and window; standard
// error is captured only to keep what is written there out of the test output.
TEST_F(SarvoAppTest, UnknownOptionWithoutLogEndsBeforeTheScriptAndTheWindow) {
    EXPECT_CALL(library, Initialize(_, _)).Times(0);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(Start({"--no-such-option"}));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(frame, nullptr);
    EXPECT_FALSE(ScriptPatched());
}

}  // namespace
