// SPDX-License-Identifier: LGPL-2.1-or-later
// The handlers of the card's unsolicited result codes. They run on the
// port's receiver thread and never send a command: reactions that need the
// card or another thread are posted to the Communicator.
#pragma once

namespace GSM {

class AnswerLine;
class Device;

namespace Unsolicited {

// Parses the line (positioned at its start) and applies it to the device.
// A malformed mandatory field raises KtErrorUnexpectedAnswer; the engine
// logs it.
void HandleUnsolicited(Device& device, AnswerLine& line, int type);

}  // namespace Unsolicited
}  // namespace GSM
