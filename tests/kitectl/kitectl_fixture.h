// SPDX-License-Identifier: GPL-2.0-or-later
// A simulated card in this test process and the real kitectl program run
// against it as a child process.
//
// The card answers at once and its SIM has no PIN lock (tests that want one
// switch it on), so a kitectl run costs little more than the card's set-up.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kitectl/kitectl_process.h"
#include "sim/lib/card_simulator.h"

class KitectlTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Starts 'kitectl monitor' and leaves it holding the card: every later
    // Run is handed to it, which saves each run the card's set-up. Tests of
    // the commands' meaning use it; tests of a run of its own do not.
    void HoldCard();

    // kitectl with these arguments against the card, to its end.
    KitectlResult Run(const std::vector<std::string>& arguments, const std::string& input = "");
    KitectlOptions Options(const std::string& input = "") const;

    // A path under the simulator's root.
    std::string HostPath(const std::string& relative) const;

    cardsim::CardSimulator sim;

  private:
    std::unique_ptr<KitectlProcess> holder_;
};

bool Contains(const std::string& text, const std::string& part);
