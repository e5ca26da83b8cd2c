// Everything the simulated card remembers. Tests reach it through
// CardSimulator::Edit() / Snapshot(); handlers through Card::State().
// Text is UTF-8; the card converts quoted text at the wire.
#pragma once

#include <string>

namespace cardsim {

// Settings of the current power-on session: a plug starts a fresh session
// (a real card loses them when it loses power), ATZ resets them too.
struct SessionSettings {
    bool echo = true;             // ATE
    int cmee = 0;                 // +CMEE: 0 "ERROR", 1 numeric, 2 text
    std::string charset = "IRA";  // +CSCS: "IRA" or "GSM"
};

struct CardState {
    SessionSettings session;
};

}  // namespace cardsim
