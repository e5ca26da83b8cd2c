// SPDX-License-Identifier: GPL-2.0-or-later
// The card-info record is handed to the application byte for byte.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "fake_driver.h"
#include "kite/communicator/card_info.h"
#include "kite/communicator/driver_scan.h"

namespace {

std::uint32_t WordAt(const unsigned char* bytes, int offset) {
    // Little-endian by contract, whatever the host.
    return static_cast<std::uint32_t>(bytes[offset]) |
           static_cast<std::uint32_t>(bytes[offset + 1]) << 8 |
           static_cast<std::uint32_t>(bytes[offset + 2]) << 16 |
           static_cast<std::uint32_t>(bytes[offset + 3]) << 24;
}

TEST(CardInfoLayout, DetectedCardBytes) {
    FakeDriverRoot driver;
    driver.PlugStandardCard();
    PwCardInfo record;
    ASSERT_EQ(PwScanDriver(record), 1);

    unsigned char bytes[2648];
    static_assert(sizeof bytes == sizeof(PwCardInfo));
    std::memcpy(bytes, &record, sizeof bytes);

    EXPECT_EQ(WordAt(bytes, 0), 2648u);
    EXPECT_EQ(bytes[0], 0x58);
    EXPECT_EQ(bytes[1], 0x0A);
    EXPECT_EQ(WordAt(bytes, 4), 3u);        // card present
    EXPECT_EQ(WordAt(bytes, 8), 0x1220u);   // card type
    EXPECT_EQ(WordAt(bytes, 12), 0u);       // kind
    EXPECT_EQ(WordAt(bytes, 16), 2u);       // platform
    EXPECT_EQ(WordAt(bytes, 20), 11u);      // radio capability
    EXPECT_EQ(WordAt(bytes, 24), 0u);       // reserved
    EXPECT_EQ(WordAt(bytes, 28), 0x06E3u);  // capability flags
    EXPECT_EQ(WordAt(bytes, 32), 0u);       // not preconfigured

    const auto slot = [&](int k) { return reinterpret_cast<const char*>(bytes + 36 + 260 * k); };
    EXPECT_STREQ(slot(0), "/dev/ttyHS0");
    EXPECT_STREQ(slot(1), "/dev/ttyHS2");
    EXPECT_STREQ(slot(2), "vyn0");
    for (int k : {3, 4, 5, 6, 7, 8, 9}) EXPECT_STREQ(slot(k), "") << "slot " << k;
    // Nothing but the paths and their terminators is written into a slot.
    for (int i = 36 + 12; i < 36 + 260; ++i) ASSERT_EQ(bytes[i], 0) << "byte " << i;
    for (int i = 2636; i < 2648; ++i) EXPECT_EQ(bytes[i], 0) << "byte " << i;
}

TEST(CardInfoLayout, EmptyRecord) {
    PwCardInfo record;
    std::memset(&record, 0xAB, sizeof record);
    PwEmptyRecord(record);
    const auto* bytes = reinterpret_cast<const unsigned char*>(&record);
    EXPECT_EQ(WordAt(bytes, 0), 2648u);
    for (int i = 4; i < 2648; ++i) ASSERT_EQ(bytes[i], 0) << "byte " << i;
}

}  // namespace
