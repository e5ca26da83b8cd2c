// SPDX-License-Identifier: GPL-2.0-or-later
// Switches the process's character-type locale for one test and puts the
// previous one back afterwards.
#pragma once

#include <clocale>
#include <cstdlib>
#include <string>

#include "support/installed_dependency.h"

class LocaleGuard {
  public:
    explicit LocaleGuard(const char* name) {
        const char* previous = std::setlocale(LC_CTYPE, nullptr);
        previous_ = previous ? previous : "C";
        active_ = std::setlocale(LC_CTYPE, name) != nullptr;
    }
    ~LocaleGuard() { std::setlocale(LC_CTYPE, previous_.c_str()); }
    LocaleGuard(const LocaleGuard&) = delete;
    LocaleGuard& operator=(const LocaleGuard&) = delete;

    // False when the machine has no such locale.
    bool Active() const { return active_; }

  private:
    std::string previous_;
    bool active_;
};

constexpr const char* kLatin9Locale = "de_DE@euro";
constexpr const char* kUtf8Locale = "en_US.UTF-8";

// Skips the test when the locale is missing, except in CI, where a missing
// locale is a broken set-up and fails.
#define REQUIRE_LOCALE(guard, name) \
    KITE_REQUIRE_INSTALLED((guard).Active(), std::string("locale ") + (name))
