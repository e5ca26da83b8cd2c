// SPDX-License-Identifier: GPL-2.0-or-later
// The locale a kitectl child runs in: LC_ALL for the rest of a test.
#pragma once

#include <locale.h>

#include <cstdlib>
#include <string>

// kitectl runs in the locale named by LC_ALL for the rest of the test;
// Active() tells whether the machine has it.
class KitectlLocale {
  public:
    explicit KitectlLocale(const char* name) {
        locale_t probe = newlocale(LC_CTYPE_MASK, name, static_cast<locale_t>(0));
        active_ = probe != static_cast<locale_t>(0);
        if (active_) freelocale(probe);
        const char* previous = std::getenv("LC_ALL");
        hadPrevious_ = previous != nullptr;
        if (hadPrevious_) previous_ = previous;
        setenv("LC_ALL", name, 1);
    }
    ~KitectlLocale() {
        if (hadPrevious_) {
            setenv("LC_ALL", previous_.c_str(), 1);
        } else {
            unsetenv("LC_ALL");
        }
    }
    bool Active() const { return active_; }

  private:
    bool active_ = false;
    bool hadPrevious_ = false;
    std::string previous_;
};
