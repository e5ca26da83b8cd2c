// SPDX-License-Identifier: GPL-2.0-or-later
#include "profile/connection_settings.h"

#include <cstdlib>
#include <sstream>

#include "kite/kite.h"
#include "profile/bounded_file.h"
#include "profile/text_problem.h"

// These are the names as the file spells them; keys are matched exactly, so case matters.
const char* const kSettingsGroup = "Connection";
const char* const kKeyUser = "User";
const char* const kKeyPassword = "Password";
const char* const kKeyReconnect = "ReconnectAutomatically";
const char* const kKeyConnectWhenReady = "ConnectWhenReady";
const char* const kKeyAllowRoaming = "AllowRoaming";

namespace {

// Spaces and tabs are stripped at the front; spaces, tabs and carriage returns are stripped at the
// end, so a file with CRLF line endings reads the same. A blank line gives "".
std::string Trim(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    const size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// wxFileConfig writes a bool as "1" or "0".
bool ReadSwitch(const std::map<std::string, std::string>& values, const char* key, bool* out,
                std::vector<std::string>* wrongKeys) {
    // This returns whether the key was present. A present key whose text is anything but exactly
    // "1" or "0", e.g. "true", leaves *out at its default and its name is recorded.
    const auto found = values.find(key);
    if (found == values.end()) return false;
    if (found->second == "1") {
        *out = true;
    } else if (found->second == "0") {
        *out = false;
    } else {
        wrongKeys->push_back(key);
    }
    return true;
}

void ReadCredential(const std::map<std::string, std::string>& values, const char* key,
                    std::string* out, std::vector<std::string>* wrongKeys) {
    const auto found = values.find(key);
    if (found == values.end()) return;
    // A rejected credential keeps the empty default, and only the key's name is recorded.
    if (CredentialProblem(found->second).empty()) {
        *out = found->second;
    } else {
        wrongKeys->push_back(key);
    }
}

}  // namespace

std::string SettingsFilePath() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    std::string base;
    // Only an absolute XDG_CONFIG_HOME is used. With HOME unset too, the path becomes
    // "/.config/wayfarerlink-connect/connection.conf".
    if (xdg != nullptr && xdg[0] == '/') {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        base = std::string(home != nullptr ? home : "") + "/.config";
    }
    return base + "/wayfarerlink-connect/connection.conf";
}

std::string CredentialProblem(const std::string& text) {
    return TextProblemWords(KtCheckCredentialText(text.c_str()), kCredentialMaxLength);
}

ConnectionSettings SettingsFromValues(const std::map<std::string, std::string>& values,
                                      std::vector<std::string>* wrongKeys) {
    ConnectionSettings settings;
    ReadCredential(values, kKeyUser, &settings.user, wrongKeys);
    ReadCredential(values, kKeyPassword, &settings.password, wrongKeys);
    ReadSwitch(values, kKeyReconnect, &settings.reconnectAutomatically, wrongKeys);
    ReadSwitch(values, kKeyConnectWhenReady, &settings.connectWhenReady, wrongKeys);
    ReadSwitch(values, kKeyAllowRoaming, &settings.allowRoaming, wrongKeys);
    return settings;
}

std::string WrongSettingsLine(const std::string& path, const std::vector<std::string>& wrongKeys) {
    std::string keys;
    // Names are joined with ", ", so {"User", "AllowRoaming"} gives "User, AllowRoaming".
    for (const std::string& key : wrongKeys) keys += (keys.empty() ? "" : ", ") + key;
    return "Settings in " + path + ": wrong values for " + keys + "; using the defaults for them";
}

std::string UnescapeConfigValue(const std::string& raw) {
    std::string text = raw;
    // Quotes are removed only as a pair at both ends; a lone quote stays in the text.
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
        text = text.substr(1, text.size() - 2);
    }
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // A backslash at the very end is kept as it is. Any escaped character other than n, r and
        // t stands for itself, so two backslashes give one and a backslash before "=" gives "=".
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const char next = text[++i];
        switch (next) {
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            default:
                out += next;
                break;
        }
    }
    return out;
}

std::map<std::string, std::string> ReadSettingsGroup(const std::string& path,
                                                     std::string* problem) {
    std::map<std::string, std::string> values;
    const BoundedFile read = ReadBoundedFile(path, BoundedRules{kSettingsMaxBytes});
    // A missing file is not reported, so the caller falls back on the defaults without a problem
    // line.
    if (read.result == BoundedRead::Missing) return values;
    if (read.result != BoundedRead::Read) {
        if (problem) {
            *problem = "Settings in " + path + " not read: the file " +
                       BoundedReadWords(read.result, kSettingsMaxBytes);
        }
        return values;
    }
    std::istringstream file(read.content);
    std::string line;
    bool inGroup = false;
    // Headers are compared after trimming, and any other header ends the group. Comment lines,
    // keys outside the group and lines without "=" are skipped, and a repeated key keeps its last
    // value.
    while (std::getline(file, line)) {
        const std::string text = Trim(line);
        if (text.empty() || text[0] == ';' || text[0] == '#') continue;
        if (text[0] == '[') {
            inGroup = text == std::string("[") + kSettingsGroup + "]";
            continue;
        }
        const size_t equals = text.find('=');
        if (!inGroup || equals == std::string::npos) continue;
        // The value is trimmed before its quotes are removed, so spaces inside the quotes survive.
        values[Trim(text.substr(0, equals))] = UnescapeConfigValue(Trim(text.substr(equals + 1)));
    }
    return values;
}
