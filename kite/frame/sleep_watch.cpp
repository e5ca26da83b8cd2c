// SPDX-License-Identifier: LGPL-2.1-or-later
#include "kite/frame/sleep_watch.h"

#include <fcntl.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <memory>

#include "kite/frame/log.h"
#include "kite/frame/system_bus.h"

namespace {

constexpr const char* kLogin = "org.freedesktop.login1";
constexpr const char* kLoginPath = "/org/freedesktop/login1";
constexpr const char* kManager = "org.freedesktop.login1.Manager";
// How often the thread looks at a stop request while the bus is quiet.
constexpr std::uint64_t kStopCheckUs = 200 * 1000;

}  // namespace

KtSleepWatch::~KtSleepWatch() {
    Stop();
}

bool KtSleepWatch::Start(const char* who, Step beforeSleep, Step afterWake) {
    if (thread_.joinable()) return true;
    bus_ = std::make_unique<KtSystemBus>();
    std::string why;
    if (!bus_->Connect(&why) || bus_->OwnerOf(kLogin, &why).empty()) {
        KtLog(KtLogInfo, "Sleep: not watching for suspend: %s", why.c_str());
        bus_.reset();
        return false;
    }
    who_ = who;
    beforeSleep_ = std::move(beforeSleep);
    afterWake_ = std::move(afterWake);
    stop_ = false;
    // Listening before the inhibitor is taken: no announcement is missed.
    // Matched by interface and member only: the sender is checked against
    // the name's owner in the handler.
    const int r = sd_bus_match_signal(bus_->Handle(), &slot_, nullptr, kLoginPath, kManager,
                                      "PrepareForSleep", &KtSleepWatch::OnPrepareForSleep, this);
    if (r < 0) {
        KtLog(KtLogWarning, "Sleep: cannot listen for PrepareForSleep (%d)", r);
        bus_.reset();
        return false;
    }
    if (!TakeInhibitor()) {
        slot_ = sd_bus_slot_unref(slot_);
        bus_.reset();
        return false;
    }
    thread_ = std::thread(&KtSleepWatch::Run, this);
    return true;
}

void KtSleepWatch::Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    ReleaseInhibitor();
    slot_ = sd_bus_slot_unref(slot_);
    bus_.reset();
}

bool KtSleepWatch::TakeInhibitor() {
    KtSystemBus& bus = *bus_;
    int fd = -1;
    std::string why;
    const bool ok = bus.Call(
        kLogin, kLoginPath, kManager, "Inhibit",
        [&](sd_bus_message* m) {
            return sd_bus_message_append(m, "ssss", "sleep", who_.c_str(),
                                         "Ending the data connection before sleep", "delay");
        },
        [&](sd_bus_message* reply) {
            int received = -1;
            const int r = sd_bus_message_read(reply, "h", &received);
            if (r < 0) return r;
            // The reply owns its descriptor; the watch keeps a copy.
            fd = fcntl(received, F_DUPFD_CLOEXEC, 3);
            return fd < 0 ? -errno : 0;
        },
        &why);
    if (!ok) {
        KtLog(KtLogWarning, "Sleep: no inhibitor from logind: %s", why.c_str());
        return false;
    }
    inhibitorFd_ = fd;
    KtLog(KtLogInfo, "Sleep: holding a delay inhibitor");
    return true;
}

void KtSleepWatch::ReleaseInhibitor() {
    const int fd = inhibitorFd_.exchange(-1);
    if (fd < 0) return;
    close(fd);
    KtLog(KtLogInfo, "Sleep: inhibitor released");
}

int KtSleepWatch::OnPrepareForSleep(sd_bus_message* message, void* watch, sd_bus_error*) {
    KtSleepWatch& self = *static_cast<KtSleepWatch*>(watch);
    if (!KtMessageIsFromOwner(*self.bus_, message, kLogin)) {
        KtLog(KtLogWarning, "Sleep: ignoring PrepareForSleep from %s, not from logind",
              sd_bus_message_get_sender(message) ? sd_bus_message_get_sender(message) : "?");
        return 0;
    }
    int sleeping = 0;
    if (sd_bus_message_read(message, "b", &sleeping) < 0) return 0;
    if (sleeping) {
        KtLog(KtLogInfo, "Sleep: the system is going to sleep");
        if (self.beforeSleep_) self.beforeSleep_();
        self.ReleaseInhibitor();
    } else {
        KtLog(KtLogInfo, "Sleep: the system woke up");
        if (self.afterWake_) self.afterWake_();
        if (!self.Holding()) self.TakeInhibitor();
    }
    return 0;
}

void KtSleepWatch::Run() {
    sd_bus* bus = bus_->Handle();
    while (!stop_) {
        const int processed = sd_bus_process(bus, nullptr);
        if (processed < 0) {
            KtLog(KtLogWarning, "Sleep: lost the system bus (%d)", processed);
            break;
        }
        if (processed > 0) continue;
        sd_bus_wait(bus, kStopCheckUs);
    }
}
