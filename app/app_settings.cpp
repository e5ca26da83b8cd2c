// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/app_settings.h"

#include <wx/fileconf.h>
#include <wx/sstream.h>

#include <map>
#include <memory>
#include <vector>

#include "app/app_log.h"
#include "profile/bounded_file.h"
#include "profile/private_file.h"

namespace {

std::unique_ptr<ConnectionSettings> current;

ConnectionSettings ReadFile() {
    const std::string path = SettingsFilePath();
    // The same reader as kitectl's, so both see the same file the same way.
    std::string problem;
    const std::map<std::string, std::string> values = ReadSettingsGroup(path, &problem);
    if (!problem.empty()) AppLogLine(problem.c_str());
    std::vector<std::string> wrongKeys;
    ConnectionSettings settings = SettingsFromValues(values, &wrongKeys);
    if (!wrongKeys.empty()) AppLogLine(WrongSettingsLine(path, wrongKeys).c_str());
    return settings;
}

// The file's text with the settings written in, in wxFileConfig's format:
// what else the file holds is kept. A file that cannot be read (a link, a
// FIFO, one too large) is not ours to keep and is replaced.
std::string SettingsText(const std::string& path, const ConnectionSettings& settings) {
    const BoundedFile old = ReadBoundedFile(path, BoundedRules{kSettingsMaxBytes});
    wxStringInputStream input(old.result == BoundedRead::Read ? wxString::FromUTF8(old.content)
                                                              : wxString());
    wxFileConfig config(input, wxConvUTF8);
    // A '$' in a password is a character, not a variable.
    config.SetExpandEnvVars(false);
    config.SetPath(wxString("/") + kSettingsGroup);
    config.Write(kKeyUser, wxString::FromUTF8(settings.user));
    config.Write(kKeyPassword, wxString::FromUTF8(settings.password));
    config.Write(kKeyReconnect, settings.reconnectAutomatically);
    config.Write(kKeyConnectWhenReady, settings.connectWhenReady);
    config.Write(kKeyAllowRoaming, settings.allowRoaming);
    wxString text;
    wxStringOutputStream output(&text, wxConvUTF8);
    config.Save(output, wxConvUTF8);
    return text.utf8_string();
}

}  // namespace

const ConnectionSettings& AppSettings::Current() {
    if (!current) current = std::make_unique<ConnectionSettings>(ReadFile());
    return *current;
}

bool AppSettings::Save(const ConnectionSettings& settings, std::string* problem) {
    // The library's rule: what it would refuse at Connect is never stored.
    for (const std::string* text : {&settings.user, &settings.password}) {
        if (!CredentialProblem(*text).empty()) {
            if (problem) {
                *problem =
                    std::string(text == &settings.user ? "the user name " : "the password ") +
                    CredentialProblem(*text);
            }
            return false;
        }
    }
    const std::string path = SettingsFilePath();
    if (!WritePrivateFile(path, SettingsText(path, settings), problem)) return false;
    current = std::make_unique<ConnectionSettings>(settings);
    return true;
}

void AppSettings::Reload() {
    current.reset();
}
