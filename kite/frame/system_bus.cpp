// SPDX-License-Identifier: LGPL-2.1-or-later
#include "kite/frame/system_bus.h"

#include <systemd/sd-bus.h>

#include <cstring>

namespace {

// Gives the D-Bus error's name, plus ": " and its message when there is one, as soon as the error
// is set. Otherwise it gives strerror of the magnitude of r, so -ETIMEDOUT and ETIMEDOUT read
// alike.
std::string ErrorText(int r, const sd_bus_error* error) {
    if (error != nullptr && sd_bus_error_is_set(error)) {
        return std::string(error->name) +
               (error->message ? std::string(": ") + error->message : "");
    }
    return std::strerror(r < 0 ? -r : r);
}

// Lets every caller pass a null why when it does not want the reason.
void SetWhy(std::string* why, const std::string& text) {
    if (why != nullptr) *why = text;
}

}  // namespace

KtSystemBus::~KtSystemBus() {
    // Flushes queued outgoing messages before closing and dropping the connection. This also
    // releases the floating slots that CallAsync left with the bus.
    if (bus_ != nullptr) sd_bus_flush_close_unref(bus_);
}

bool KtSystemBus::Connect(std::string* why) {
    // A second Connect keeps the open connection and succeeds.
    if (bus_ != nullptr) return true;
    sd_bus* bus = nullptr;
    const int r = sd_bus_open_system(&bus);
    if (r < 0) {
        SetWhy(why, std::string("no system bus (") + std::strerror(-r) + ")");
        return false;
    }
    // Sets the bus's default method-call timeout. Calls that pass no timeout of their own, such as
    // GetNameOwner in OwnerOf, are bounded by it too.
    sd_bus_set_method_call_timeout(bus, kKtBusCallTimeoutUs);
    bus_ = bus;
    return true;
}

// Asks the bus daemon for the owner. The result is empty both when the call fails (why is set) and
// when the reply's string cannot be read (why is left as it was).
std::string KtSystemBus::OwnerOf(const char* wellKnownName, std::string* why) {
    if (bus_ == nullptr) {
        SetWhy(why, "not connected to the system bus");
        return "";
    }
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    const int r = sd_bus_call_method(bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                     "org.freedesktop.DBus", "GetNameOwner", &error, &reply, "s",
                                     wellKnownName);
    std::string owner;
    if (r < 0) {
        SetWhy(why, std::string(wellKnownName) + " is not on the system bus (" +
                        ErrorText(r, &error) + ")");
    } else {
        const char* name = nullptr;
        if (sd_bus_message_read(reply, "s", &name) >= 0 && name != nullptr) owner = name;
    }
    // Both are released on every path; a null reply is accepted by the unref.
    sd_bus_error_free(&error);
    sd_bus_message_unref(reply);
    return owner;
}

sd_bus_message* KtSystemBus::NewCall(const char* service, const char* path, const char* interface,
                                     const char* method,
                                     const std::function<int(sd_bus_message*)>& append,
                                     std::string* owner, std::string* why) {
    *owner = OwnerOf(service, why);
    if (owner->empty()) return nullptr;
    sd_bus_message* call = nullptr;
    int r = sd_bus_message_new_method_call(bus_, &call, owner->c_str(), path, interface, method);
    // append runs only on a created message. A negative result from it takes the same failure path
    // as a failed creation.
    if (r >= 0 && append) r = append(call);
    if (r < 0) {
        sd_bus_message_unref(call);
        SetWhy(why, std::string(method) + " could not be built (" + std::strerror(-r) + ")");
        return nullptr;
    }
    return call;
}

bool KtSystemBus::Call(const char* service, const char* path, const char* interface,
                       const char* method, const std::function<int(sd_bus_message*)>& append,
                       const std::function<int(sd_bus_message*)>& readReply, std::string* why) {
    std::string owner;
    sd_bus_message* call = NewCall(service, path, interface, method, append, &owner, why);
    if (call == nullptr) return false;
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    int r = sd_bus_call(bus_, call, kKtBusCallTimeoutUs, &error, &reply);
    // Only the reply is needed from here on, so the call message is released at once.
    sd_bus_message_unref(call);
    bool ok = r >= 0;
    if (!ok) {
        SetWhy(why, std::string(method) + " failed (" + ErrorText(r, &error) + ")");
    } else {
        const char* sender = sd_bus_message_get_sender(reply);
        // Only the owner resolved above may answer. For example, with owner ":1.5", a reply from
        // ":1.9" gives false and "GetX answered by :1.9, not by :1.5".
        if (sender == nullptr || owner != sender) {
            SetWhy(why, std::string(method) + " answered by " + (sender ? sender : "nobody") +
                            ", not by " + owner);
            ok = false;
        } else if (readReply) {
            // readReply reads the reply before it is unreferenced below, so any pointers it takes
            // into the message stay valid only inside it.
            r = readReply(reply);
            if (r < 0) {
                SetWhy(why, std::string(method) + " gave an unexpected answer (" +
                                std::strerror(-r) + ")");
                ok = false;
            }
        }
    }
    sd_bus_error_free(&error);
    sd_bus_message_unref(reply);
    return ok;
}

namespace {

// Keeps what the reply check needs, because the call message is released right after sending.
struct PendingCall {
    std::string owner;
    std::string method;
    KtSystemBus::Answer done;
};

// Runs from sd_bus_process. An error reply goes to done as "failed", a reply from another sender
// as "answered by". The reply is valid only during done. Returning 0 lets processing go on.
int OnPendingReply(sd_bus_message* reply, void* data, sd_bus_error*) {
    const PendingCall& pending = *static_cast<PendingCall*>(data);
    const sd_bus_error* error = sd_bus_message_get_error(reply);
    const char* sender = sd_bus_message_get_sender(reply);
    if (error != nullptr) {
        pending.done(nullptr, pending.method + " failed (" +
                                  ErrorText(sd_bus_message_get_errno(reply), error) + ")");
    } else if (sender == nullptr || pending.owner != sender) {
        pending.done(nullptr, pending.method + " answered by " + (sender ? sender : "nobody") +
                                  ", not by " + pending.owner);
    } else {
        pending.done(reply, "");
    }
    return 0;
}

// Destroy callback of the slot: frees the PendingCall once the reply has been handled or the slot
// goes with the bus.
void ForgetPendingCall(void* data) {
    delete static_cast<PendingCall*>(data);
}

}  // namespace

bool KtSystemBus::CallAsync(const char* service, const char* path, const char* interface,
                            const char* method, const std::function<int(sd_bus_message*)>& append,
                            Answer done, std::string* why) {
    std::string owner;
    sd_bus_message* call = NewCall(service, path, interface, method, append, &owner, why);
    if (call == nullptr) return false;
    // Heap-allocated because the PendingCall must outlive this function; the slot's destroy
    // callback owns it afterwards.
    auto* pending = new PendingCall{owner, method, std::move(done)};
    sd_bus_slot* slot = nullptr;
    const int r =
        sd_bus_call_async(bus_, &slot, call, &OnPendingReply, pending, kKtBusCallTimeoutUs);
    sd_bus_message_unref(call);
    if (r < 0) {
        // No slot exists when sending fails, so the PendingCall is freed here and done never runs.
        delete pending;
        SetWhy(why, std::string(method) + " could not be sent (" + std::strerror(-r) + ")");
        return false;
    }
    // The slot lives with the bus and takes the pending call with it.
    sd_bus_slot_set_destroy_callback(slot, &ForgetPendingCall);
    sd_bus_slot_set_floating(slot, 1);
    sd_bus_slot_unref(slot);
    return true;
}

bool KtMessageIsFromOwner(KtSystemBus& bus, sd_bus_message* message, const char* wellKnownName) {
    const char* sender = sd_bus_message_get_sender(message);
    if (sender == nullptr) return false;
    // Resolves the owner anew for each message: one bounded GetNameOwner round trip. An empty
    // owner never matches.
    const std::string owner = bus.OwnerOf(wellKnownName);
    return !owner.empty() && owner == sender;
}
