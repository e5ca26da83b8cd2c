// SPDX-License-Identifier: GPL-2.0-or-later
// A connection test that runs again inside private network and mount
// namespaces (the outer run only starts the inner one; see
// support/private_network.h): the card has its network interface, and the
// host's interface programs are the real ones, under the test root.
#pragma once

#include <unistd.h>

#include <string>

#include "connection/connection_fixture.h"
#include "support/private_network.h"

class PrivateNetworkFixture : public ConnectionFixture {
  protected:
    void SetUp() override {
        if (InsidePrivateNetwork()) ConnectionFixture::SetUp();
    }
    void TearDown() override {
        if (InsidePrivateNetwork()) ConnectionFixture::TearDown();
    }

    void PrepareHost() override {
        symlink("/sbin/ifconfig", HostPath("sbin/ifconfig").c_str());
        symlink("/sbin/route", HostPath("sbin/route").c_str());
    }

    static cardsim::PlugOptions WithInterface() {
        cardsim::PlugOptions options;
        options.tun = true;
        return options;
    }

    static bool Contains(const std::string& text, const std::string& part) {
        return text.find(part) != std::string::npos;
    }
};
