#include "kite/device/unsolicited.h"

#include "kite/device/device.h"
#include "kite/frame/log.h"

namespace GSM {
namespace Unsolicited {

void HandleUnsolicited(Device& device, AnswerLine& line, int type) {
    (void)device;
    (void)line;
    (void)type;
    KtLog(KtLogInfo, "Kt: Ignored the unsupported unsolicited input...");
}

}  // namespace Unsolicited
}  // namespace GSM
