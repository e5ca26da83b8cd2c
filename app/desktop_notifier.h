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
// Summary and body are plain text (escaped before they reach the service).
// A test program links its own definition in place of this one.
void ShowDesktopNotification(const std::string& summary, const std::string& body,
                             std::function<void()> onClick = nullptr);
