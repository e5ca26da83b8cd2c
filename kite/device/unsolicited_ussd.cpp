// SPDX-License-Identifier: LGPL-2.1-or-later
#include "kite/device/unsolicited_ussd.h"

#include <cstdint>
#include <cstdlib>

#include "kite/communicator/communicator.h"
#include "kite/device/device.h"
#include "kite/device/ussd_exchange.h"
#include "kite/frame/log.h"
#include "kite/kite_types.h"
#include "kite/transport/line.h"

namespace GSM {
namespace Unsolicited {

UssdReport ReadUssdReport(AnswerLine& line) {
    UssdReport report;
    line.ReadInt(report.status);
    if (!line.OptionalChar(',')) return report;
    line.ReadQuoted(report.text);
    report.hasText = 1;
    if (!line.OptionalChar(',')) return report;
    // A coding scheme that is not a number is as good as none: the text is
    // then taken as the card's character set gave it.
    const int at = line.Position();
    try {
        int dcs = -1;
        line.ReadInt(dcs);
        report.dcs = dcs;
    } catch (KtResult) {
        line.SetPosition(at);
    }
    return report;
}

void HandleUssd(Device& device, AnswerLine& line) {
    const UssdReport report = ReadUssdReport(line);
    if (device.ussd.Offer(report)) return;
    auto* record = static_cast<UssdReply*>(std::calloc(1, sizeof(UssdReply)));
    if (record == nullptr) {
        KtLog(KtLogError, "Kt: Unsolicited::cUssd: no memory for the notification");
        return;
    }
    FillUssdReply(report, record);
    KtResult posted = KtErrorOutOfMemory;
    try {
        posted =
            TheCommunicator().PostEvent(EventUssdReceived, reinterpret_cast<std::intptr_t>(record));
    } catch (KtResult code) {
        posted = code;
    }
    // A notification that was never queued leaves the record with us.
    if (posted < 0) std::free(record);
}

}  // namespace Unsolicited
}  // namespace GSM
