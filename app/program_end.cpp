// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/program_end.h"

#include <unistd.h>
#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/toplevel.h>

#include <condition_variable>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "app/app_device_model.h"
#include "app/app_library.h"
#include "app/app_log.h"
#include "app/device_values.h"
#include "app/message_box.h"

namespace ProgramEnd {
namespace {

// The end thread and its queue live until the process ends: an end path
// may run during static destruction, and a joinable thread must never be
// destroyed.
struct EndThread {
    std::mutex lock;
    std::condition_variable wake;
    std::deque<std::function<void()>> queue;

    EndThread() {
        std::thread([this] { Loop(); }).detach();
    }

    void Loop() {
        for (;;) {
            std::function<void()> work;
            {
                std::unique_lock<std::mutex> guard(lock);
                wake.wait(guard, [this] { return !queue.empty(); });
                work = std::move(queue.front());
                queue.pop_front();
            }
            work();
        }
    }
};

EndThread& TheEndThread() {
    static EndThread* endThread = new EndThread;
    return *endThread;
}

// Ends every modal loop, then the main loop; the library is already shut
// down, so nothing is left to ask. A dialog of the window library's own
// (the list of APN suggestions) ends as if cancelled, and a box asked for
// from now on is answered at once. A box of the desktop's own runs a loop
// that cannot be ended from outside and would keep the program running
// until someone answers it: the process ends at once instead. GUI thread.
void EndWindowLoops() {
    EndMessageBoxes();
    if (MessageBoxOpen()) {
        AppLogLine("Ending with a box open");
        std::fflush(stdout);
        _exit(0);
    }
    for (wxWindow* window : wxTopLevelWindows) {
        // Not wxDynamicCast: it casts down before it checks the type.
        auto* dialog = dynamic_cast<wxDialog*>(window);
        if (dialog && dialog->IsModal()) {
            AppLogLine("Ending with a dialog open");
            dialog->EndModal(wxID_CANCEL);
        }
    }
    if (wxTheApp) wxTheApp->ExitMainLoop();
}

}  // namespace

void Request(std::function<void()> work) {
    EndThread& endThread = TheEndThread();
    {
        std::lock_guard<std::mutex> guard(endThread.lock);
        endThread.queue.push_back(std::move(work));
    }
    endThread.wake.notify_one();
}

bool Run(std::function<void()> work, std::chrono::milliseconds bound) {
    struct Done {
        std::mutex lock;
        std::condition_variable ran;
        bool done = false;
    };
    auto state = std::make_shared<Done>();
    Request([state, work = std::move(work)] {
        work();
        std::lock_guard<std::mutex> guard(state->lock);
        state->done = true;
        state->ran.notify_all();
    });
    std::unique_lock<std::mutex> guard(state->lock);
    return state->ran.wait_for(guard, bound, [&] { return state->done; });
}

bool EndConnection(bool wait) {
    const auto disconnect = [] {
        AppLibrary* library = TheAppLibrary();
        if (library && AppDeviceModel::GetConnectionState() != ModemState::Disconnected) {
            library->Disconnect();
        }
    };
    if (!wait) {
        Request(disconnect);
        return true;
    }
    return Run(disconnect);
}

bool ShutDownLibrary() {
    return Run([] { AppDeviceModel::Uninitialize(); });
}

void EndBySignal(std::chrono::milliseconds bound) {
    // The caller (the signal forwarder's thread) waits, so a second signal
    // finds the first one's work done or under way.
    Run([] { AppDeviceModel::Uninitialize(); }, bound);
    if (wxTheApp) wxTheApp->CallAfter([] { EndWindowLoops(); });
}

}  // namespace ProgramEnd
