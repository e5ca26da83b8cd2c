// SPDX-License-Identifier: GPL-2.0-or-later
// A short AT session through the library against the simulated card: the
// development stand-in for the desktop program. It starts the simulator in
// a temporary root, initialises the library, waits for the card and sends a
// few commands, printing each exchange.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "kite/device/device_types.h"
#include "kite/frame/log.h"
#include "kite/frame/result.h"
#include "kite/kite.h"
#include "sim/lib/card_simulator.h"

namespace {

bool WaitForFound() {
    for (int i = 0; i < 100; ++i) {
        int state = 0;
        if (KtGetDeviceState(&state) == 0 && state == GSM::Found) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    const bool log = argc > 1 && std::string(argv[1]) == "-log";
    KtSetLogging(log);
    cardsim::CardSimulator sim;
    setenv("KITE_ROOT", sim.Root().c_str(), 1);
    std::printf("simulated card under KITE_ROOT=%s\n", sim.Root().c_str());
    if (KtInitialize(nullptr, nullptr, nullptr) != 0) {
        std::fprintf(stderr, "the library did not start\n");
        return 1;
    }
    sim.Plug();
    if (!WaitForFound()) {
        std::fprintf(stderr, "the card was not found\n");
        KtUninitialize();
        return 1;
    }
    std::printf("card found\n");
    int failures = 0;
    for (const char* command : {"ATE0", "AT+CMEE=1", "AT+CGMI", "AT+CGMR", "AT+CSQ", "AT+COPS?"}) {
        char answer[512];
        const KtResult rc = KtSendAtCommand(command, 3000, answer, sizeof answer);
        std::printf("> %s\n%s< 0x%08x %s\n", command, answer, static_cast<unsigned>(rc),
                    KtResultName(rc));
        if (rc < 0) ++failures;
    }
    KtUninitialize();
    return failures == 0 ? 0 : 1;
}
