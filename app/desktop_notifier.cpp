// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/desktop_notifier.h"

#include <libnotify/notify.h>

#include "app/app_log.h"

namespace {

constexpr char kApplicationName[] = "Wayfarerlink Connect";

// Per process: libnotify is set up once, and a missing service is told once.
bool initialised = false;
bool failureLogged = false;

struct ClickAction {
    std::function<void()> run;
};

void LogFailureOnce(const char* why) {
    if (failureLogged) return;
    failureLogged = true;
    AppLogPrintf("Desktop notifications are not available (%s)\n", why ? why : "unknown");
}

void OnClicked(NotifyNotification*, char*, gpointer data) {
    auto* action = static_cast<ClickAction*>(data);
    if (action->run) action->run();
}

void FreeClickAction(gpointer data) {
    delete static_cast<ClickAction*>(data);
}

// The notification lives until the service says it is closed, so that a
// click on it can still reach us.
void OnClosed(NotifyNotification* notification, gpointer) {
    g_object_unref(notification);
}

}  // namespace

// Weak: the window's tests link their own, which records instead of
// showing, so no switch to a recorder is compiled into the program.
__attribute__((weak)) void ShowDesktopNotification(const std::string& summary,
                                                   const std::string& body,
                                                   std::function<void()> onClick) {
    if (!initialised) {
        initialised = notify_init(kApplicationName);
        if (!initialised) {
            LogFailureOnce("notify_init failed");
            return;
        }
    }
    // Services read summary and body as markup: a received message's text
    // must show as it is, never as bold type, a hidden link or an image.
    gchar* shownSummary = g_markup_escape_text(summary.c_str(), -1);
    gchar* shownBody = g_markup_escape_text(body.c_str(), -1);
    NotifyNotification* notification = notify_notification_new(shownSummary, shownBody, nullptr);
    g_free(shownSummary);
    g_free(shownBody);
    if (notification == nullptr) return;
    if (onClick) {
        notify_notification_add_action(notification, "default", "Open", OnClicked,
                                       new ClickAction{std::move(onClick)}, FreeClickAction);
    }
    g_signal_connect(notification, "closed", G_CALLBACK(OnClosed), nullptr);
    GError* error = nullptr;
    if (!notify_notification_show(notification, &error)) {
        LogFailureOnce(error != nullptr ? error->message : nullptr);
        if (error != nullptr) g_error_free(error);
        g_object_unref(notification);
    }
}
