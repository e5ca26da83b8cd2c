// SPDX-License-Identifier: GPL-2.0-or-later
#include "support/logind_stand_in.h"

#include <fcntl.h>
#include <poll.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

namespace {

constexpr const char* kName = "org.freedesktop.login1";
constexpr const char* kPath = "/org/freedesktop/login1";
constexpr const char* kManager = "org.freedesktop.login1.Manager";

// bus_ is kept as void*, and this casts it back for sd-bus calls.
sd_bus* Bus(void* pointer) {
    return static_cast<sd_bus*>(pointer);
}

}  // namespace

// Runs on the Run thread inside sd_bus_process. Every call counts as asked and wakes waiters. It
// is then either kept, with its own reference, for a later answer, or answered at once. Returning
// 1 without a reply leaves the caller waiting.
int LogindStandIn::OnInhibit(sd_bus_message* message, void* selfPointer, sd_bus_error*) {
    auto* self = static_cast<LogindStandIn*>(selfPointer);
    {
        std::lock_guard<std::mutex> lock(self->mutex_);
        ++self->asked_;
        self->changed_.notify_all();
        if (self->holdAnswers_) {
            // Answered later on this thread, or never.
            self->heldCalls_.push_back(sd_bus_message_ref(message));
            return 1;
        }
    }
    // Called after the lock is released, because Answer takes mutex_ itself.
    return Answer(message, self);
}

int LogindStandIn::Answer(sd_bus_message* message, LogindStandIn* self) {
    const char *what = nullptr, *who = nullptr, *why = nullptr, *mode = nullptr;
    // Reads the four strings of the call. On a malformed call the negative error goes back to
    // sd-bus.
    int r = sd_bus_message_read(message, "ssss", &what, &who, &why, &mode);
    if (r < 0) return r;
    int ends[2];
    // Errors are returned as negative errno values, as sd-bus handlers return them.
    if (pipe2(ends, O_CLOEXEC) != 0) return -errno;
    r = sd_bus_reply_method_return(message, "h", ends[1]);
    close(ends[1]);  // the caller holds the only write end now
    std::lock_guard<std::mutex> lock(self->mutex_);
    // The read end stays here. Run polls it and sees a hang-up once the caller closes its write
    // end.
    self->openEnds_.push_back(ends[0]);
    ++self->taken_;
    // Records what and mode, for example "sleep delay" for what "sleep" and mode "delay".
    self->requests_.push_back(std::string(what) + " " + mode);
    self->changed_.notify_all();
    return r;
}

void LogindStandIn::HoldAnswers() {
    std::lock_guard<std::mutex> lock(mutex_);
    holdAnswers_ = true;
}

// Only sets a flag. The Run thread answers the held calls on its next pass, since it is the thread
// that uses the bus.
void LogindStandIn::AnswerHeldCalls() {
    std::lock_guard<std::mutex> lock(mutex_);
    holdAnswers_ = false;
    answerHeld_ = true;
}

bool LogindStandIn::WaitForAsked(int n, std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return asked_ >= n; });
}

namespace {

const sd_bus_vtable kVtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("Inhibit", "ssss", "h", &LogindStandIn::OnInhibit, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_SIGNAL("PrepareForSleep", "b", 0),
    SD_BUS_VTABLE_END,
};

}  // namespace

LogindStandIn::~LogindStandIn() {
    // stop_ ends Run's loop after its current pass. Joining first means Run no longer touches
    // openEnds_, heldCalls_ or the bus when they are released below.
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    for (int fd : openEnds_) close(fd);
    for (sd_bus_message* call : heldCalls_) sd_bus_message_unref(call);
    // Flushing sends any queued outgoing messages before the connection is closed.
    if (bus_ != nullptr) sd_bus_flush_close_unref(Bus(bus_));
}

bool LogindStandIn::Start(std::string* error) {
    sd_bus* bus = nullptr;
    int r = sd_bus_open_system(&bus);
    // Each step runs only if every earlier one succeeded. The vtable's userdata is this, which
    // OnInhibit receives as selfPointer.
    if (r >= 0) r = sd_bus_add_object_vtable(bus, nullptr, kPath, kManager, kVtable, this);
    // With flags 0 the request is not queued, so it fails when another connection already owns the
    // name.
    if (r >= 0) r = sd_bus_request_name(bus, kName, 0);
    if (r < 0) {
        *error = "the logind stand-in could not own its name (" + std::to_string(r) + ")";
        if (bus != nullptr) sd_bus_unref(bus);
        return false;
    }
    bus_ = bus;
    // The thread starts only after bus_ is set, because Run reads bus_ as it begins.
    thread_ = std::thread(&LogindStandIn::Run, this);
    return true;
}

void LogindStandIn::SetProbe(Probe probe) {
    std::lock_guard<std::mutex> lock(mutex_);
    probe_ = std::move(probe);
}

// Only queues the value. Run emits it from the owning connection on its next pass.
void LogindStandIn::EmitPrepareForSleep(bool sleeping) {
    std::lock_guard<std::mutex> lock(mutex_);
    pendingSignals_.push_back(sleeping ? 1 : 0);
}

// A second, separate connection sends the signal, so its sender is not the owner of the name. It
// is flushed and closed right away.
void LogindStandIn::EmitSpoofedPrepareForSleep(bool sleeping) {
    sd_bus* other = nullptr;
    if (sd_bus_open_system(&other) < 0) return;
    sd_bus_emit_signal(other, kPath, kManager, "PrepareForSleep", "b", sleeping ? 1 : 0);
    sd_bus_flush_close_unref(other);
}

// Each pass emits the queued signals, answers released calls and drains incoming messages. It then
// waits up to 20 ms on every open read end and on the bus fd.
void LogindStandIn::Run() {
    sd_bus* bus = Bus(bus_);
    while (!stop_) {
        std::vector<int> signals;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            signals.swap(pendingSignals_);
        }
        for (int sleeping : signals)
            sd_bus_emit_signal(bus, kPath, kManager, "PrepareForSleep", "b", sleeping);
        std::vector<sd_bus_message*> released;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (answerHeld_) released.swap(heldCalls_);
            answerHeld_ = false;
        }
        for (sd_bus_message* call : released) {
            Answer(call, this);
            sd_bus_message_unref(call);
        }
        // sd_bus_process returns a positive value while it handled something, so this drains all
        // pending work before polling.
        while (sd_bus_process(bus, nullptr) > 0) {
        }
        // The closing of an inhibitor shows as a hang-up on its read end.
        std::vector<pollfd> ends;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            for (int fd : openEnds_) ends.push_back({fd, POLLIN, 0});
        }
        // The bus fd goes last. The loop below checks only the pipe ends, which is why it stops at
        // i + 1 < size.
        ends.push_back({sd_bus_get_fd(bus), POLLIN, 0});
        poll(ends.data(), ends.size(), 20);
        for (size_t i = 0; i + 1 < ends.size(); ++i) {
            if (!(ends[i].revents & (POLLHUP | POLLERR))) continue;
            Probe probe;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                probe = probe_;
            }
            // The probe is copied under the lock and run without it, so the probe may call this
            // object's locking methods. An unset probe records an empty string.
            const std::string seen = probe ? probe() : std::string();
            std::lock_guard<std::mutex> lock(mutex_);
            // The end is closed and removed from openEnds_, so later passes no longer poll it.
            // closed_ and probes_ grow together, one entry per close.
            close(ends[i].fd);
            for (auto it = openEnds_.begin(); it != openEnds_.end(); ++it) {
                if (*it == ends[i].fd) {
                    openEnds_.erase(it);
                    break;
                }
            }
            ++closed_;
            probes_.push_back(seen);
            changed_.notify_all();
        }
    }
}

bool LogindStandIn::WaitForTaken(int n, std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return taken_ >= n; });
}

bool LogindStandIn::WaitForClosed(int n, std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return closed_ >= n; });
}

int LogindStandIn::Taken() {
    std::lock_guard<std::mutex> lock(mutex_);
    return taken_;
}

int LogindStandIn::Open() {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<int>(openEnds_.size());
}

std::vector<std::string> LogindStandIn::ProbesAtClose() {
    std::lock_guard<std::mutex> lock(mutex_);
    return probes_;
}

std::vector<std::string> LogindStandIn::Requests() {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}
