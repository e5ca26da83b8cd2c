// SPDX-License-Identifier: GPL-2.0-or-later
// The user's connection settings as the desktop program keeps them: read
// once from the file in the user's configuration directory (by the reader
// kitectl uses too), written back only when the user saves. Wrong values in
// the file give their defaults and one log line; the file stays as it is
// until the next save. Saving writes the file owner-only from its first byte
// in an owner-only folder (WritePrivateFile), since it holds a password.
#pragma once

#include <string>

#include "profile/connection_settings.h"

class AppSettings {
  public:
    // The settings in use (read from the file on first use).
    static const ConnectionSettings& Current();
    // Stores the settings and writes the file; false (with the reason) when
    // a credential breaks the library's rule (CredentialProblem) or the file
    // cannot be written, and the settings in use are unchanged.
    static bool Save(const ConnectionSettings& settings, std::string* problem);
    // Forgets what was read, so the next Current() reads the file again.
    static void Reload();
};
