// SPDX-License-Identifier: GPL-2.0-or-later
// Desktop notifications through the session's notification service (the
// freedesktop Notifications interface, by libnotify). When no service
// answers, the first failure is logged once and the notification is
// dropped; nothing else changes. GUI thread only: libnotify delivers the
// click on the GLib main loop that the window toolkit runs.
#pragma once

#include <functional>
#include <string>

// Shows a notification; onClick (may be empty) runs when the user clicks it.
void ShowDesktopNotification(const std::string& summary, const std::string& body,
                             std::function<void()> onClick = nullptr);

// Test seam: receives every notification instead of the service. An empty
// function restores the service.
using DesktopNotificationSink = std::function<void(
    const std::string& summary, const std::string& body, const std::function<void()>& onClick)>;
void SetDesktopNotificationSink(DesktopNotificationSink sink);
