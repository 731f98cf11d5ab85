// Fetches the project's settings once at initialisation, keeps the last good document in
// "settings.db" for runs without network, and builds the collector's two URLs.
#pragma once

#include <string>

#include "logger/SdkSettings.h"

namespace plovra::logger {

// "<apiBase>/v2/log"
std::string BuildLogUrl(const std::string& apiBase);
// "<settingsBase>/v2/<projectKey>/logsconf"
std::string BuildSettingsUrl(const std::string& settingsBase, const std::string& projectKey);

// GET settings.settingsUrl; a valid reply is applied and stored, anything else leaves the
// stored copy in place and applies it instead.
void DownloadSettings(SdkSettings& settings);

}  // namespace plovra::logger
