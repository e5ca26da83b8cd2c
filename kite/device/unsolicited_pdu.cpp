// The library's decoder for messages delivered without storing them.
#include "kite/device/card_types.h"
#include "kite/device/unsolicited_messages.h"
#include "kite/frame/result.h"

namespace GSM {
namespace Unsolicited {

// The SMS PDU codec is not part of the library yet: until it is, such
// messages are refused (and logged by the caller) instead of guessed at.
void* DecodeTemporaryMessage(const char*, int, TemporaryMessageKind, const CardFacts&) {
    KtThrow(KtErrorNotSupported);
}

}  // namespace Unsolicited
}  // namespace GSM
