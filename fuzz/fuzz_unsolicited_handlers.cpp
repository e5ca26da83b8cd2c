// SPDX-License-Identifier: GPL-2.0-or-later
// Feeds arbitrary bytes to the device itself, the way its receiver thread
// does: the line engine frames and classifies them and every unsolicited
// result code runs its real handler against the device's state. The port is
// never opened, so nothing is written to a card and the Communicator is not
// running (posted work is refused, not queued). Only result codes may come
// out of a handler; no crash, overrun, leak or hang.
//
// Input: the first byte switches quote mode (bit 0); the rest is the byte
// stream as the card would send it.
#include <cstddef>
#include <cstdint>

#include "kite/device/device.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    GSM::Device& device = GSM::TheDevice();
    device.SetQuoteMode(data[0] & 1);
    for (size_t i = 1; i < size; ++i) device.OnRxChar(static_cast<char>(data[i]));
    // End a half line so the next input starts framing afresh, and drop the
    // answers no command is waiting for.
    device.OnRxChar('\r');
    device.OnRxChar('\n');
    device.Answers().Clear();
    return 0;
}
