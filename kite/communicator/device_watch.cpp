// SPDX-License-Identifier: LGPL-2.1-or-later
#include "kite/communicator/device_watch.h"

#include <errno.h>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

#include "kite/frame/platform_root.h"

namespace {

constexpr std::uint32_t kNodeEvents =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB;
constexpr long kStopCheckMs = 200;

}  // namespace

bool IsCardNodeName(const char* name) {
    static constexpr char kPrefix[] = "ttyHS";
    if (std::strncmp(name, kPrefix, sizeof kPrefix - 1) != 0) return false;
    const char* digits = name + sizeof kPrefix - 1;
    return *digits != '\0' && std::strspn(digits, "0123456789") == std::strlen(digits);
}

DeviceWatch::DeviceWatch() : directory_(KtRooted("/dev")) {
    fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    Arm();
}

DeviceWatch::~DeviceWatch() {
    if (fd_ >= 0) close(fd_);
}

void DeviceWatch::Arm() {
    if (fd_ < 0 || watching_) return;
    watching_ = inotify_add_watch(fd_, directory_.c_str(), kNodeEvents | IN_ONLYDIR) >= 0;
}

bool DeviceWatch::DrainNodeEvents() {
    bool nodeChanged = false;
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        const ssize_t length = read(fd_, buffer, sizeof buffer);
        if (length <= 0) break;
        for (ssize_t at = 0; at < length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            // The directory itself went away: watch it again when it is back.
            if (event->mask & IN_IGNORED) watching_ = false;
            if (event->len > 0 && IsCardNodeName(event->name)) nodeChanged = true;
            if (event->mask & IN_Q_OVERFLOW) nodeChanged = true;
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    return nodeChanged;
}

bool DeviceWatch::WaitForNodeChange(unsigned ms, const std::atomic<int>& stop, int wakeFd) {
    using Clock = std::chrono::steady_clock;
    Arm();
    const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0 || stop.load()) return false;
        // The wake descriptor ends the wait at once, so the whole time is one
        // poll (one wake-up); only without it is the stop flag looked at in
        // slices.
        const long slice = wakeFd >= 0 || left < kStopCheckMs ? left : kStopCheckMs;
        // Without a watch only the wake descriptor is looked at (a negative
        // descriptor is ignored by poll, so that is a plain pause).
        pollfd entries[2] = {{watching_ ? fd_ : -1, POLLIN, 0}, {wakeFd, POLLIN, 0}};
        // Rounded up, so the pause is never shorter than asked.
        const int ready = poll(entries, 2, static_cast<int>(slice) + 1);
        if (ready < 0 && errno != EINTR) {
            if (watching_) {
                watching_ = false;
            } else {
                usleep(static_cast<useconds_t>(slice) * 1000);
            }
            continue;
        }
        if (ready <= 0) continue;
        if (entries[1].revents & POLLIN) return false;
        if ((entries[0].revents & POLLIN) && DrainNodeEvents()) return true;
    }
}
