// SPDX-License-Identifier: GPL-2.0-or-later
// Tests that need something scripts/setup.sh installs (a locale, a peer's
// package). In CI (the environment variable CI is set) a missing one is a
// failure: the set-up was meant to provide it. Elsewhere the test is skipped
// and says what is missing.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>

#define KITE_REQUIRE_INSTALLED(present, what)                                        \
    do {                                                                             \
        if (!(present)) {                                                            \
            if (std::getenv("CI") != nullptr) {                                      \
                FAIL() << what << " is not installed; scripts/setup.sh installs it"; \
            }                                                                        \
            GTEST_SKIP() << what << " is not installed";                             \
        }                                                                            \
    } while (0)
