// SPDX-License-Identifier: GPL-2.0-or-later
// A plugged card with a host on its application port, for the behaviour tests.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "sim/lib/card_simulator.h"
#include "tests/sim/host_port.h"

class CardTest : public ::testing::Test {
  protected:
    void SetUp() override { Replug(); }

    void Replug(const cardsim::PlugOptions& options = cardsim::PlugOptions()) {
        host.reset();
        sim.Plug(options);
        host = std::make_unique<HostPort>(sim.Root() + "/dev/ttyHS0");
        ASSERT_TRUE(host->ok());
    }

    // Echo off and numeric errors, as a host's set-up leaves the card.
    void Quiet() {
        ASSERT_EQ(host->Command("ATE0"), "ATE0\r\r\nOK\r\n");
        ASSERT_EQ(host->Command("AT+CMEE=1"), "\r\nOK\r\n");
    }

    // The lines of one command's answer (empty lines dropped), up to and
    // including its final result; unsolicited lines that follow it stay unread.
    std::vector<std::string> Ask(const std::string& command) {
        host->Send(command + "\r\n");
        std::vector<std::string> lines;
        for (int i = 0; i < 200; ++i) {
            std::string line = host->ReadUntil("\r\n", 2000);
            if (line.size() < 2 || line.compare(line.size() - 2, 2, "\r\n") != 0) {
                lines.push_back("<timeout: " + line + ">");
                break;
            }
            line.resize(line.size() - 2);
            if (line.empty()) continue;
            lines.push_back(line);
            if (IsFinal(line)) break;
        }
        return lines;
    }

    // Unsolicited lines that arrive within timeoutMs.
    std::vector<std::string> Reports(int timeoutMs = 30) {
        std::string text = host->ReadFor(timeoutMs);
        std::vector<std::string> lines;
        size_t start = 0;
        while (start < text.size()) {
            size_t end = text.find("\r\n", start);
            if (end == std::string::npos) end = text.size();
            if (end > start) lines.push_back(text.substr(start, end - start));
            start = end + 2;
        }
        return lines;
    }

    static bool IsFinal(const std::string& line) {
        return line == "OK" || line == "ERROR" || line.rfind("+CME ERROR: ", 0) == 0 ||
               line.rfind("+CMS ERROR: ", 0) == 0 || line == "> " || line == "NO CARRIER";
    }

    cardsim::CardSimulator sim;
    std::unique_ptr<HostPort> host;
};

using Lines = std::vector<std::string>;
