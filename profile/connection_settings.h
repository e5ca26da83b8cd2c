// SPDX-License-Identifier: GPL-2.0-or-later
// The user's connection settings: user name and password for the data
// connection and the three switches of automatic behaviour. The desktop
// program keeps them with wxFileConfig; kitectl reads the same file. Both
// judge the values read with SettingsFromValues, so a file with wrong types
// or values means the same to both: defaults for those keys, and the names
// of the keys in one problem line (never a value: one of them is a
// password).
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

struct ConnectionSettings {
    std::string user;
    std::string password;
    bool reconnectAutomatically = false;
    bool connectWhenReady = false;
    bool allowRoaming = false;
};

// The group and keys in the file.
extern const char* const kSettingsGroup;  // "Connection"
extern const char* const kKeyUser;
extern const char* const kKeyPassword;
extern const char* const kKeyReconnect;
extern const char* const kKeyConnectWhenReady;
extern const char* const kKeyAllowRoaming;

// "$XDG_CONFIG_HOME/wayfarerlink-connect/connection.conf", or below
// "$HOME/.config" when XDG_CONFIG_HOME is unset, empty or relative.
std::string SettingsFilePath();

// Why the text cannot be a user name or password ("" when it can): the
// library's own rule (KtCheckCredentialText) in words.
std::string CredentialProblem(const std::string& text);
constexpr int kCredentialMaxLength = 100;

// The settings from the raw key/value texts of the group. A key that is
// missing takes its default quietly; a key whose text is of the wrong type or
// out of range takes its default and its name is added to wrongKeys.
ConnectionSettings SettingsFromValues(const std::map<std::string, std::string>& values,
                                      std::vector<std::string>* wrongKeys);

// The one line that reports wrong keys: "Settings in <path>: wrong values for
// <keys>; using the defaults for them".
std::string WrongSettingsLine(const std::string& path, const std::vector<std::string>& wrongKeys);

// Reads the group's raw texts from a file written by wxFileConfig (key=value
// lines under "[Connection]", values in its escaping). The window and kitectl
// both read it so. Only a regular file of at most kSettingsMaxBytes is read,
// never through a link and never waiting (ReadBoundedFile). A missing file
// gives no values and no problem; a refused or unreadable one gives no values
// and sets *problem.
constexpr size_t kSettingsMaxBytes = 64 * 1024;
std::map<std::string, std::string> ReadSettingsGroup(const std::string& path, std::string* problem);

// One value as wxFileConfig writes it, back to its text: surrounding quotes
// removed, backslash escapes undone.
std::string UnescapeConfigValue(const std::string& raw);
