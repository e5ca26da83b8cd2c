// SPDX-License-Identifier: GPL-2.0-or-later
// A stand-in for polkit on the private system bus: it owns
// org.freedesktop.PolicyKit1 and answers CheckAuthorization with "allowed"
// for the actions it was given (as a site rule for the device's users
// would), "not allowed" for any other, and records every action asked.
#pragma once

#include <systemd/sd-bus.h>

#include <atomic>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

class PolkitStandIn {
  public:
    explicit PolkitStandIn(std::set<std::string> allowed) : allowed_(std::move(allowed)) {}
    ~PolkitStandIn();

    bool Start(std::string* error);
    std::vector<std::string> Asked();

    // The bus calls this for CheckAuthorization.
    static int OnCheck(sd_bus_message* message, void* self, sd_bus_error* error);

  private:
    std::set<std::string> allowed_;
    sd_bus* bus_ = nullptr;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::vector<std::string> asked_;
};
