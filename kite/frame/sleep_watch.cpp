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
    sleeping_ = false;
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
    // Asked without waiting: a logind that does not answer must not hold up
    // the caller (the window's start, a connect) for the call's bound. The
    // answer arrives on the watch's thread.
    std::string why;
    const bool sent = bus_->CallAsync(
        kLogin, kLoginPath, kManager, "Inhibit",
        [&](sd_bus_message* m) {
            return sd_bus_message_append(m, "ssss", "sleep", who_.c_str(),
                                         "Ending the data connection before sleep", "delay");
        },
        [this](sd_bus_message* reply, const std::string& failure) { OnInhibitor(reply, failure); },
        &why);
    if (!sent) KtLog(KtLogWarning, "Sleep: no inhibitor from logind: %s", why.c_str());
    return sent;
}

void KtSleepWatch::OnInhibitor(sd_bus_message* reply, const std::string& failure) {
    int received = -1;
    if (reply == nullptr || sd_bus_message_read(reply, "h", &received) < 0) {
        KtLog(KtLogWarning, "Sleep: no inhibitor from logind: %s",
              reply == nullptr ? failure.c_str() : "Inhibit gave an unexpected answer");
        return;
    }
    // The reply owns its descriptor; the watch keeps a copy.
    const int fd = fcntl(received, F_DUPFD_CLOEXEC, 3);
    if (fd < 0) {
        KtLog(KtLogWarning, "Sleep: no inhibitor from logind: cannot keep its descriptor");
        return;
    }
    // An answer that comes after the machine began to sleep is not kept:
    // nothing may hold the sleep up then.
    if (sleeping_) {
        close(fd);
        return;
    }
    const int before = inhibitorFd_.exchange(fd);
    if (before >= 0) close(before);
    KtLog(KtLogInfo, "Sleep: holding a delay inhibitor");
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
    self.sleeping_ = sleeping != 0;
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
