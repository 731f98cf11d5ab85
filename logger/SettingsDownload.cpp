#include "logger/SettingsDownload.h"

#include "logger/HttpTransport.h"
#include "logger/SdkFiles.h"
#include "logger/SdkHelpers.h"

namespace plovra::logger {

std::string BuildLogUrl(const std::string& apiBase) { return FormatText("%s/%s/log", apiBase.c_str(), "v2"); }

std::string BuildSettingsUrl(const std::string& settingsBase, const std::string& projectKey) {
  return FormatText("%s/%s/%s/logsconf", settingsBase.c_str(), "v2", projectKey.c_str());
}

void DownloadSettings(SdkSettings& settings) {
  PlovraRequest request;
  PlovraMemoryStream response;
  if (HttpGet(AnsiToWide(settings.settingsUrl), &request, &response) >= 0) {
    const std::string reply = response.Text();
    // Only a reply that is a settings document replaces the stored copy, so a broken reply
    // cannot take away the last good settings; it is read into a copy, so what it held
    // before its bad member does not mix with the stored copy either.
    SdkSettings fresh = settings;
    if (ParseSettings(fresh, reply)) {
      settings = fresh;
      WriteSettingsFile(settings.projectKey, reply);
      return;
    }
  }
  const std::wstring folder = ProjectFolder(settings.projectKey);
  const std::string stored = folder.empty() ? std::string() : ReadWholeFile(folder + L"\\settings.db");
  if (!stored.empty()) ParseSettings(settings, stored);
}

}  // namespace plovra::logger
