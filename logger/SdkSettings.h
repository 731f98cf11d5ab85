// The log collector's per-project settings (which record kinds are on, the three filters) and
// the crash options copied from the configuration. Filled once during initialisation from the
// settings download or its stored copy; read without a lock afterwards.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace plovra::logger {

struct SdkSettings {
  uint32_t cloudEnvironment = 0;  // 0 public, 1 government
  bool logEnable = true;
  bool sessionEnable = true;
  bool crashEnable = true;
  bool networkInsightsEnable = false;
  bool logLevelFilterEnable = false;
  bool logTypeFilterEnable = false;
  bool duplicateFilterEnable = false;
  uint32_t logLevelThreshold = 2;  // WARN
  std::vector<std::string> logTypes;
  uint64_t duplicateExpiredSeconds = 2;
  std::string projectKey;
  std::string settingsUrl;
  bool crashSilenceMode = true;
  bool exposeExternalCrashReporterUI = false;
  bool applyGdpr = false;

  std::vector<std::string> GetLogTypes() const { return logTypes; }
};

SdkSettings& GetSdkSettings();

// Applies one settings document. Returns true when the text was a JSON object whose members
// all had usable types; a text that is not JSON changes nothing. Members read before a
// mistyped one stay applied.
bool ParseSettings(SdkSettings& settings, const std::string& text);

// 0 "DEBUG" .. 4 "FATAL", 5 "NONE"; any other number gives the empty text.
std::string LevelName(uint32_t level);
// Exact, case-sensitive; anything else (also "NONE" and "") gives 5.
uint32_t LevelFromName(const std::string& name);

}  // namespace plovra::logger
