// SPDX-License-Identifier: LGPL-2.1-or-later
// The system bus: every D-Bus call of the program goes through here.
//
// A call is bounded (5 s), goes to the unique name that owns the service's
// well-known name at the time of the call, and its reply is accepted only
// from that unique name: a peer that merely claims to be the service is
// not trusted. Failures come back as false with a short reason for the one
// log line the caller writes; nothing here throws or blocks past its bound.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

struct sd_bus;
struct sd_bus_message;

// The bound of every call, in microseconds.
constexpr std::uint64_t kKtBusCallTimeoutUs = 5 * 1000 * 1000;

class KtSystemBus {
  public:
    KtSystemBus() = default;
    ~KtSystemBus();
    KtSystemBus(const KtSystemBus&) = delete;
    KtSystemBus& operator=(const KtSystemBus&) = delete;

    // Connects to the system bus (DBUS_SYSTEM_BUS_ADDRESS or the standard
    // socket); false with the reason when there is none.
    bool Connect(std::string* why);
    bool Connected() const { return bus_ != nullptr; }
    sd_bus* Handle() const { return bus_; }

    // The unique name owning a well-known name; "" when nobody owns it or
    // the bus does not answer in time.
    std::string OwnerOf(const char* wellKnownName, std::string* why = nullptr);

    // Calls a method of the service's current owner. append adds the
    // arguments (a negative errno on failure); readReply, when given, reads
    // the reply (likewise) while it is still held.
    bool Call(const char* service, const char* path, const char* interface, const char* method,
              const std::function<int(sd_bus_message*)>& append,
              const std::function<int(sd_bus_message*)>& readReply, std::string* why);

    // The same call without waiting for its answer: done runs later, from
    // the processing of this bus (sd_bus_process), with the owner's reply
    // or with null and the reason (an error, the bound passed, a reply from
    // anyone else). Never runs when the bus is closed first. False, with
    // the reason, when the call could not be sent.
    using Answer = std::function<void(sd_bus_message* reply, const std::string& why)>;
    bool CallAsync(const char* service, const char* path, const char* interface, const char* method,
                   const std::function<int(sd_bus_message*)>& append, Answer done,
                   std::string* why);

  private:
    // Resolves the owner and builds the call; null with the reason.
    sd_bus_message* NewCall(const char* service, const char* path, const char* interface,
                            const char* method, const std::function<int(sd_bus_message*)>& append,
                            std::string* owner, std::string* why);

    sd_bus* bus_ = nullptr;
};

// Whether a message (a signal, a reply) came from the unique name that owns
// wellKnownName now.
bool KtMessageIsFromOwner(KtSystemBus& bus, sd_bus_message* message, const char* wellKnownName);
