// SPDX-License-Identifier: GPL-2.0-or-later
#include "support/polkit_stand_in.h"

namespace {

constexpr const char* kName = "org.freedesktop.PolicyKit1";
constexpr const char* kPath = "/org/freedesktop/PolicyKit1/Authority";
constexpr const char* kAuthority = "org.freedesktop.PolicyKit1.Authority";

// One method, CheckAuthorization, with polkit's signature. The answer depends only on the action
// id.
const sd_bus_vtable kVtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("CheckAuthorization", "(sa{sv})sa{ss}us", "(bba{ss})", &PolkitStandIn::OnCheck,
                  SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_VTABLE_END,
};

}  // namespace

int PolkitStandIn::OnCheck(sd_bus_message* message, void* selfPointer, sd_bus_error*) {
    auto* self = static_cast<PolkitStandIn*>(selfPointer);
    // The subject is skipped: the rule is about the action only.
    int r = sd_bus_message_skip(message, "(sa{sv})");
    const char* action = nullptr;
    // The action id is the second argument. The details, flags and cancellation id after it are
    // left unread.
    if (r >= 0) r = sd_bus_message_read(message, "s", &action);
    if (r < 0) return r;
    // An action is allowed only when allowed_ holds it. Every action asked is recorded in arrival
    // order, whether allowed or not.
    const bool allowed = self->allowed_.count(action) != 0;
    {
        std::lock_guard<std::mutex> lock(self->mutex_);
        self->asked_.push_back(action);
    }
    sd_bus_message* reply = nullptr;
    r = sd_bus_message_new_method_return(message, &reply);
    // The reply is one struct: authorized, challenge (always false) and an empty details map. For
    // example, an action in allowed_ gets (true, false, {}).
    if (r >= 0) r = sd_bus_message_open_container(reply, 'r', "bba{ss}");
    if (r >= 0) r = sd_bus_message_append(reply, "bb", allowed ? 1 : 0, 0);
    if (r >= 0) r = sd_bus_message_append(reply, "a{ss}", 0);
    if (r >= 0) r = sd_bus_message_close_container(reply);
    // A null bus sends the reply on the connection the call arrived on.
    if (r >= 0) r = sd_bus_send(nullptr, reply, nullptr);
    // The reply reference is dropped on every path. sd_bus_message_unref accepts null when
    // creating the reply failed.
    sd_bus_message_unref(reply);
    return r;
}

PolkitStandIn::~PolkitStandIn() {
    // The thread is stopped and joined before the bus it uses is closed.
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (bus_ != nullptr) sd_bus_flush_close_unref(bus_);
}

bool PolkitStandIn::Start(std::string* error) {
    int r = sd_bus_open_system(&bus_);
    if (r >= 0) r = sd_bus_add_object_vtable(bus_, nullptr, kPath, kAuthority, kVtable, this);
    if (r >= 0) r = sd_bus_request_name(bus_, kName, 0);
    if (r < 0) {
        *error = "the polkit stand-in could not own its name (" + std::to_string(r) + ")";
        return false;
    }
    // The thread handles messages while any are pending, otherwise it waits up to 50 ms
    // (sd_bus_wait takes microseconds). So stop_ is seen within about that time.
    thread_ = std::thread([this] {
        while (!stop_) {
            if (sd_bus_process(bus_, nullptr) > 0) continue;
            sd_bus_wait(bus_, 50 * 1000);
        }
    });
    return true;
}

std::vector<std::string> PolkitStandIn::Asked() {
    std::lock_guard<std::mutex> lock(mutex_);
    return asked_;
}
