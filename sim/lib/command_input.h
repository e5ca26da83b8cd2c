// SPDX-License-Identifier: GPL-2.0-or-later
// What the card does with the bytes the host writes: it collects command lines
// (ended by CR; the LF a host sends after it is dropped) and, after a "> "
// prompt, message data ended by Ctrl-Z or cancelled by ESC. Pure: no I/O.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace cardsim {

struct InputEvent {
    enum class Kind { CommandLine, Pdu, PduCancelled, Overflow };
    Kind kind;
    std::string text;  // raw bytes as received, without the CR / Ctrl-Z
};

class CommandAssembler {
  public:
    // Longest command line the card keeps; longer lines are dropped whole.
    static constexpr size_t kMaxLine = 4096;

    // Feeds received bytes; returns the complete events, in order.
    std::vector<InputEvent> Feed(const std::string& bytes);

    // After the "> " prompt the next bytes are message data up to Ctrl-Z.
    void ExpectPdu() { pduMode_ = true; }
    bool ExpectingPdu() const { return pduMode_; }

  private:
    std::string buffer_;
    bool pduMode_ = false;
    bool overflow_ = false;
};

// Splits a command line ("AT+CREG=1;+CREG?", "ATE0V1", "ATD+4912345;") into its
// commands, each with its name in upper case and its arguments untouched:
// {"+CREG=1", "+CREG?"}, {"E0", "V1"}, {"D+4912345;"}. A bare "AT" gives an empty
// list. Returns nothing when the line does not start with "AT" or cannot be split.
std::optional<std::vector<std::string>> SplitCommandLine(const std::string& line);

}  // namespace cardsim
