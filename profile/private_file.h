// SPDX-License-Identifier: GPL-2.0-or-later
// Writing a file that holds a secret (the settings file with the password):
// no other user may read a single byte of it, not even while it is written.
// The file is made under a temporary name with mkstemp (owner-only from its
// creation, whatever stood at the name before), written and flushed to the
// disk, then renamed over the name; the folder is the owner's alone.
#pragma once

#include <string>

// Writes content to path. The folder is created with mode 0700 where it is
// missing, and an existing one of ours is narrowed to 0700. False with the
// reason when anything fails; the old file then stays as it was.
bool WritePrivateFile(const std::string& path, const std::string& content, std::string* problem);
