// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/app_settings.h"

#include <sys/stat.h>
#include <wx/fileconf.h>
#include <wx/filename.h>

#include <map>
#include <memory>
#include <vector>

#include "app/app_log.h"

namespace {

std::unique_ptr<ConnectionSettings> current;

std::unique_ptr<wxFileConfig> OpenFile(const std::string& path) {
    auto config = std::make_unique<wxFileConfig>(wxEmptyString, wxEmptyString, wxString(path),
                                                 wxEmptyString, wxCONFIG_USE_LOCAL_FILE);
    // A '$' in a password is a character, not a variable.
    config->SetExpandEnvVars(false);
    config->SetUmask(0077);
    config->SetPath(wxString("/") + kSettingsGroup);
    return config;
}

ConnectionSettings ReadFile() {
    const std::string path = SettingsFilePath();
    std::map<std::string, std::string> values;
    if (wxFileName::FileExists(path)) {
        std::unique_ptr<wxFileConfig> config = OpenFile(path);
        wxString key;
        long cookie = 0;
        for (bool more = config->GetFirstEntry(key, cookie); more;
             more = config->GetNextEntry(key, cookie)) {
            wxString value;
            config->Read(key, &value);
            values[key.ToStdString()] = value.ToStdString(wxConvUTF8);
        }
    }
    std::vector<std::string> wrongKeys;
    ConnectionSettings settings = SettingsFromValues(values, &wrongKeys);
    if (!wrongKeys.empty()) AppLogLine(WrongSettingsLine(path, wrongKeys).c_str());
    return settings;
}

}  // namespace

const ConnectionSettings& AppSettings::Current() {
    if (!current) current = std::make_unique<ConnectionSettings>(ReadFile());
    return *current;
}

bool AppSettings::Save(const ConnectionSettings& settings, std::string* problem) {
    const std::string path = SettingsFilePath();
    const wxFileName name(path);
    if (!wxFileName::Mkdir(name.GetPath(), 0700, wxPATH_MKDIR_FULL)) {
        if (problem) *problem = "cannot create " + name.GetPath().ToStdString();
        return false;
    }
    {
        std::unique_ptr<wxFileConfig> config = OpenFile(path);
        config->Write(kKeyUser, wxString(settings.user));
        config->Write(kKeyPassword, wxString(settings.password));
        config->Write(kKeyReconnect, settings.reconnectAutomatically);
        config->Write(kKeyConnectWhenReady, settings.connectWhenReady);
        config->Write(kKeyAllowRoaming, settings.allowRoaming);
        if (!config->Flush()) {
            if (problem) *problem = "cannot write " + path;
            return false;
        }
    }
    // A file made earlier by hand may have a wider mode.
    chmod(path.c_str(), 0600);
    current = std::make_unique<ConnectionSettings>(settings);
    return true;
}

void AppSettings::Reload() {
    current.reset();
}
