// SPDX-License-Identifier: GPL-2.0-or-later
#include "kite/frame/result.h"

#include <gtest/gtest.h>

TEST(ResultCodes, FamiliesCarryTheirNumber) {
    // CME codes are 0x84010000 plus the number, so 10 becomes 0x0A in the low bits.
    EXPECT_EQ(KtCmeError(10), static_cast<KtResult>(0x8401000Au));
    // CMS codes start from 0x84020000, so 500 becomes 0x1F4 in the low bits.
    EXPECT_EQ(KtCmsError(500), static_cast<KtResult>(0x840201F4u));
    EXPECT_EQ(KtErrorBusyTimeout, static_cast<KtResult>(0x8400001Cu));
    EXPECT_EQ(KtErrorSystemCommandFailed, static_cast<KtResult>(0x8400001Du));
    EXPECT_LT(KtErrorNotInitialized, 0);
}

TEST(ResultCodes, FromErrno) {
    // 110 is 0x6E placed under 0x80070000. Zero gives a fixed code, an existing result passes
    // through unchanged, and 0x12345 keeps only its low 16 bits, 0x2345.
    EXPECT_EQ(KtResultFromErrno(110), static_cast<KtResult>(0x8007006Eu));
    EXPECT_EQ(KtResultFromErrno(0), static_cast<KtResult>(0x80004005u));
    EXPECT_EQ(KtResultFromErrno(KtErrorAnswerTimeout), KtErrorAnswerTimeout);
    EXPECT_EQ(KtResultFromErrno(0x12345), static_cast<KtResult>(0x80072345u));
}
