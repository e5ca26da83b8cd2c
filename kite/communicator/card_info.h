// The card-info record: what card detection knows about the inserted card.
//
// The record is handed to the application unchanged (KtGetCardInfo), so its
// layout is binary and fixed: 2648 bytes of little-endian 32-bit words and
// ten 260-byte port slots. Device paths in the slots are the ones the system
// knows ("/dev/ttyHS0"); the platform root is applied only where a file is
// opened.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

constexpr int kPwPortSlotCount = 10;
constexpr int kPwPortSlotSize = 260;  // a zero-terminated path, at most 259 characters

struct PwCardInfo {
    std::int32_t size;             // 2648; a caller of PwGetCardInfo must set it
    std::int32_t cardState;        // PwCardState
    std::int32_t cardType;         // card-type code, 0x1220 for every detected card
    std::int32_t cardKind;         // 0
    std::int32_t platform;         // 2 for a detected card
    std::int32_t radioCapability;  // 11 for a detected card
    std::int32_t reserved1;
    std::uint32_t capabilityFlags;                  // PwCapability bits
    std::int32_t portPreconfigured;                 // 0: the library applies its serial settings
    char ports[kPwPortSlotCount][kPwPortSlotSize];  // indexed by PwPortSlot
    std::uint8_t reserved[12];
};

constexpr std::int32_t kPwCardInfoSize = 2648;

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "the card-info record is little-endian by contract");
static_assert(sizeof(PwCardInfo) == kPwCardInfoSize, "card-info record size");
static_assert(alignof(PwCardInfo) == 4, "card-info record alignment");
static_assert(offsetof(PwCardInfo, size) == 0);
static_assert(offsetof(PwCardInfo, cardState) == 4);
static_assert(offsetof(PwCardInfo, cardType) == 8);
static_assert(offsetof(PwCardInfo, cardKind) == 12);
static_assert(offsetof(PwCardInfo, platform) == 16);
static_assert(offsetof(PwCardInfo, radioCapability) == 20);
static_assert(offsetof(PwCardInfo, reserved1) == 24);
static_assert(offsetof(PwCardInfo, capabilityFlags) == 28);
static_assert(offsetof(PwCardInfo, portPreconfigured) == 32);
static_assert(offsetof(PwCardInfo, ports) == 36);
static_assert(offsetof(PwCardInfo, reserved) == 2636);

enum PwCardState : std::int32_t {
    PwCardStateNone = 0,
    PwCardStatePresent = 3,
    // Accepted as present by PwGetCardInfo; never written by card detection.
    PwCardStatePresentAlternate = 4,
};

// Which slot of ports holds which role. Slots 3, 4, 5, 8 and 9 stay empty.
enum PwPortSlot : int {
    PwPortApplication = 0,  // the AT command port
    PwPortModem = 1,
    PwPortNetwork = 2,  // "vyn0" or a device path
    PwPortDiagnostics = 6,
    PwPortApplication2 = 7,
};

// capabilityFlags bits.
enum PwCapability : std::uint32_t {
    PwCapPortUsableWhileConnected = 0x001,
    PwCapNetworkRole = 0x002,
    PwCapFlag2 = 0x004,  // never set by card detection
    PwCapDetected = 0x020,
    PwCapSystemSelection = 0x040,
    PwCapModemRole = 0x080,
    PwCapAuthentication = 0x200,  // send authentication settings; ask the extra query
    PwCapApplicationRole = 0x400,
    PwCapApplication2Role = 0x800,
};

// Set together for every card that detection reports.
constexpr std::uint32_t kPwDetectedCardCapabilities =
    PwCapPortUsableWhileConnected | PwCapDetected | PwCapSystemSelection | PwCapAuthentication;

// The values a detected card's record carries besides its roles.
constexpr std::int32_t kPwDetectedCardType = 0x1220;
constexpr std::int32_t kPwDetectedPlatform = 2;
constexpr std::int32_t kPwDetectedRadioCapability = 11;

// An empty record: size set, everything else zero.
inline void PwEmptyRecord(PwCardInfo& record) {
    std::memset(&record, 0, sizeof record);
    record.size = kPwCardInfoSize;
}
